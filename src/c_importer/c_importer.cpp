/*
 * Parses a C header with libclang and turns its functions, structs, enum constants, typedefs and
 * macros into plain records. import_header_by_name prepares and checks the input, parses it from
 * memory, walks the cursors through visitor_callback, which hands each accepted one to a process
 * method, and then records the files the parse depended on. Failures before or during the parse
 * return false, while diagnostics from the source are gathered in error_ and the walk still runs.
 * Anything that makes the result unfit to be kept for later clears reusable_, and nothing here
 * sets it again.
 */
#include "c_importer/c_importer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "c_importer/header_scan.h"
#include "c_importer/header_source.h"
#include "errors/messages.h"
#include "util/pattern.h"

namespace zk {

namespace {

// The canonical type has its typedefs resolved, so a parameter declared with a typedef of int is
// recorded as "int". Spelling recurses inside libclang, so callers test too_deep first.
std::string canonical_spelling(CXType type) {
    return CImporter::to_string(clang_getTypeSpelling(clang_getCanonicalType(type)));
}

// How deeply a type nests, counted up to just past kMaxCTypeDepth: libclang
// spells a type by recursion on the calling thread, so a type nested
// thousands of levels (a typedef of a pointer to the one before, a thousand
// times over) must never be spelled. Pointers and arrays are followed in a
// loop; a function type's result and parameters count from where they are.
size_t type_depth(CXType type, size_t depth = 0) {
    type = clang_getCanonicalType(type);
    while (depth <= kMaxCTypeDepth) {
        if (type.kind == CXType_Pointer) {
            type = clang_getPointeeType(type);
        } else if (type.kind == CXType_ConstantArray || type.kind == CXType_IncompleteArray ||
                   type.kind == CXType_VariableArray) {
            type = clang_getArrayElementType(type);
        } else {
            break;
        }
        ++depth;
    }
    // This return also bounds the recursion below: each nested call starts one level deeper, so a
    // chain of function types ends here at the latest.
    if (depth > kMaxCTypeDepth) return depth;
    if (type.kind == CXType_FunctionProto || type.kind == CXType_FunctionNoProto) {
        size_t deepest = type_depth(clang_getResultType(type), depth + 1);
        const int count = clang_getNumArgTypes(type);
        // Once one part is past the limit the exact depth no longer matters, so the remaining
        // parameters are skipped. A function without a prototype has no parameters to count.
        for (int i = 0; i < count && deepest <= kMaxCTypeDepth; ++i) {
            deepest = std::max(deepest, type_depth(clang_getArgType(type, static_cast<unsigned>(i)), depth + 1));
        }
        return deepest;
    }
    return depth;
}

bool too_deep(CXType type) { return type_depth(type) > kMaxCTypeDepth; }

// Predefined and built-in macros, and the declarations the compiler makes up
// itself, come from no file: they are no part of any header.
bool has_file_location(CXCursor cursor) {
    CXFile file = nullptr;
    clang_getFileLocation(clang_getCursorLocation(cursor), &file, nullptr, nullptr, nullptr);
    return file != nullptr;
}

// Carries state through libclang's untyped client data. The fields pointer borrows from the record
// being built in process_struct and is valid only while that visit runs.
struct FieldVisit {
    array<CStructField>* fields;
    bool too_deep = false;
};

CXChildVisitResult field_visitor(CXCursor cursor, CXCursor, CXClientData data) {
    if (clang_getCursorKind(cursor) == CXCursor_FieldDecl) {
        auto* visit = static_cast<FieldVisit*>(data);
        if (too_deep(clang_getCursorType(cursor))) {
            // Breaking off leaves a partial field list, which process_struct must discard when it
            // sees this flag.
            visit->too_deep = true;
            return CXChildVisit_Break;
        }
        array<CStructField>* fields = visit->fields;
        CStructField field;
        field.name = CImporter::to_string(clang_getCursorSpelling(cursor));
        field.type = canonical_spelling(clang_getCursorType(cursor));
        fields->add(std::move(field));
    }
    // Continue, unlike Recurse, doesn't enter the children, so the fields of a struct defined
    // inside this one aren't mixed into its list.
    return CXChildVisit_Continue;
}

}  // namespace

// Declarations from precompiled headers are kept; libclang prints no
// diagnostics itself (an add-on must not write to the host's streams).
CImporter::CImporter() : index_(clang_createIndex(0, 0)) {}

// The translation unit was created in the index, so it is disposed of first.
CImporter::~CImporter() {
    if (tu_) clang_disposeTranslationUnit(tu_);
    clang_disposeIndex(index_);
}

// Takes over the libclang string and disposes of it, so the caller must not use it afterwards. The
// text is copied before that, and a null string becomes an empty one.
std::string CImporter::to_string(CXString string) {
    const char* text = clang_getCString(string);
    std::string result = text ? text : "";
    clang_disposeString(string);
    return result;
}

// Replaces the filter and the translation unit, but adds records, dependencies and faults to those
// already gathered by this importer. A true result means that a translation unit was obtained and
// walked, not that the header was free of errors.
bool CImporter::import_header_by_name(const std::string& header, const CImportConfig& config) {
    symbol_filter_.clear();
    for (const std::string& pattern : config.symbols) symbol_filter_.insert(pattern);

    CHeaderInput input;
    if (std::optional<std::string> fault = prepare_c_header(header, config, input)) {
        // error_ takes a copy before the text is moved into faults_; the other order would leave
        // error_ with a moved-from string.
        error_ = *fault;
        faults_.add(std::move(*fault));
        reusable_ = false;
        return false;
    }
    const array<std::string> include_dirs = resolve_include_dirs(config.include_paths, config.base_directory);
    // An empty header_path means there is no header text to check here and none to hand over as a
    // second unsaved file below.
    if (!input.header_path.empty()) {
        if (std::optional<std::string> fault = check_c_header_files(header, input.header_path, input.header_text,
                                                                    c_include_search_dirs(include_dirs))) {
            error_ = *fault;
            faults_.add(std::move(*fault));
            reusable_ = false;
            return false;
        }
    }

    // These pointers, like those in the unsaved files, borrow from the strings in input, which
    // must stay alive and unchanged until the parse returns.
    std::vector<const char*> arguments;
    arguments.reserve(input.arguments.size());
    for (const std::string& argument : input.arguments) arguments.push_back(argument.c_str());

    std::vector<CXUnsavedFile> unsaved;
    unsaved.push_back(CXUnsavedFile{input.wrapper_name.c_str(), input.wrapper_text.data(),
                                    static_cast<unsigned long>(input.wrapper_text.size())});
    if (!input.header_path.empty()) {
        // Handing over the text makes libclang parse the same bytes that check_c_header_files was
        // given, even if the file on disk has changed since.
        unsaved.push_back(CXUnsavedFile{input.header_path.c_str(), input.header_text.data(),
                                        static_cast<unsigned long>(input.header_text.size())});
    }

    // Cursors, files and tokens of the earlier unit become invalid here; the records hold copied
    // strings and are not affected.
    if (tu_) {
        clang_disposeTranslationUnit(tu_);
        tu_ = nullptr;
    }
    // The detailed preprocessing record makes macro definitions visible.
    tu_ = clang_parseTranslationUnit(index_, input.wrapper_name.c_str(), arguments.data(),
                                     static_cast<int>(arguments.size()), unsaved.data(),
                                     static_cast<unsigned>(unsaved.size()),
                                     CXTranslationUnit_DetailedPreprocessingRecord);
    // Ordinary mistakes in the source still give a unit with diagnostics; null means libclang
    // could produce none at all.
    if (!tu_) {
        error_ = fmt::format(errors::C_HEADER_PARSE_FAILED, header);
        reusable_ = false;
        return false;
    }

    // Warnings are put into error_ too, but only errors and fatal errors clear reusable_. A header
    // with a single warning thus returns true with text in error_ and reusable_ as it was.
    const unsigned diagnostic_count = clang_getNumDiagnostics(tu_);
    if (diagnostic_count > 0) {
        error_ = errors::C_HEADER_PARSE_ERRORS;
        for (unsigned i = 0; i < diagnostic_count; ++i) {
            CXDiagnostic diagnostic = clang_getDiagnostic(tu_, i);
            if (clang_getDiagnosticSeverity(diagnostic) >= CXDiagnostic_Error) reusable_ = false;
            error_ += to_string(clang_formatDiagnostic(diagnostic, CXDiagnostic_DisplaySourceLocation));
            error_ += "\n";
            clang_disposeDiagnostic(diagnostic);
        }
    }

    clang_visitChildren(clang_getTranslationUnitCursor(tu_), visitor_callback, this);
    record_dependencies(input, include_dirs);
    return true;
}

// The first identity taken for a path stands; later calls for it return before looking at the file
// again. A missing path is kept with zeros, so that its later appearance counts as a change.
void CImporter::add_dependency(const std::string& path) {
    if (!dependency_paths_.insert(path).second) return;
    std::optional<CFileIdentity> identity = identify_file(path);
    dependencies_.add(identity ? std::move(*identity) : CFileIdentity{path});
}

// Each file libclang read is kept with its identity now, which must be the
// one libclang saw (device, inode, whole seconds of its time, size): a file
// that changed while it was read makes the import one not to reuse. The
// header read ahead must still be what it was before it was read. Each
// file's directory and the include directories are kept too, so that a
// header appearing where the search would now find it is noticed.
void CImporter::record_dependencies(const CHeaderInput& input, const array<std::string>& include_dirs) {
    if (!input.header_path.empty()) {
        const std::optional<CFileIdentity> now = identify_file(input.header_path);
        // The size is compared with the text as well, so a read that got fewer or more bytes than
        // the file now holds is noticed even when both identities agree.
        if (!now || !input.header_identity || *now != *input.header_identity ||
            now->size != input.header_text.size()) {
            reusable_ = false;
        }
        add_dependency(input.header_path);
        add_dependency(std::filesystem::path(input.header_path).parent_path().string());
    }
    // A lambda passed as a C callback can't capture anything, so the importer and the input travel
    // through the client data pointer. Both outlive the call, which finishes its callbacks before
    // it returns.
    struct Visit {
        CImporter* importer;
        const CHeaderInput* input;
    } visit{this, &input};
    clang_getInclusions(
        tu_,
        [](CXFile file, CXSourceLocation*, unsigned, CXClientData data) {
            auto* visit = static_cast<Visit*>(data);
            CImporter& importer = *visit->importer;
            const std::string path = to_string(clang_getFileName(file));
            // The wrapper and the header read ahead came from memory, so libclang's view of them
            // can't be compared with the disk; the header was already checked above.
            if (path.empty() || path == visit->input->wrapper_name || path == visit->input->header_path) return;
            const std::optional<CFileIdentity> now = identify_file(path);
            CXFileUniqueID seen{};
            size_t size = 0;
            const bool has_id = clang_getFileUniqueID(file, &seen) == 0;
            const bool has_contents = clang_getFileContents(importer.tu_, file, &size) != nullptr;
            // libclang's file id carries the time in seconds, so the nanoseconds are divided down:
            // 5900000000 becomes 5. The test for a missing identity comes first because the later
            // terms dereference it.
            if (!now || !has_id || !has_contents || now->device != seen.data[0] || now->inode != seen.data[1] ||
                static_cast<unsigned long long>(now->modified_ns / 1000000000) != seen.data[2] || now->size != size) {
                importer.reusable_ = false;
            }
            // The file is added even after a mismatch, so the dependency list stays complete. For
            // /usr/include/sys/stat.h the next line adds /usr/include/sys, once however many
            // headers come from there.
            importer.add_dependency(path);
            importer.add_dependency(std::filesystem::path(path).parent_path().string());
        },
        &visit);
    for (const std::string& dir : include_dirs) add_dependency(dir);
    add_dependency("/usr/include");
}

// One matching pattern is enough, and with no patterns every name passes.
bool CImporter::matches_filter(std::string_view name) const {
    if (symbol_filter_.empty()) return true;
    for (const std::string& pattern : symbol_filter_) {
        if (matches_pattern(name, pattern)) return true;
    }
    return false;
}

// libclang calls this for each cursor it reaches, and the returned value decides whether it goes
// on into that cursor's children. The importer comes back through the client data because the
// callback has no object of its own.
CXChildVisitResult CImporter::visitor_callback(CXCursor cursor, CXCursor, CXClientData data) {
    auto* importer = static_cast<CImporter*>(data);
    const CXCursorKind kind = clang_getCursorKind(cursor);
    if (kind == CXCursor_StructDecl) {
        // The fields are read by process_struct; nested records are not
        // entered. An anonymous struct has a made-up spelling, not a name.
        if (!clang_Cursor_isAnonymous(cursor) && has_file_location(cursor)) {
            const std::string name = to_string(clang_getCursorSpelling(cursor));
            if (!name.empty() && importer->matches_filter(name)) importer->process_struct(cursor);
        }
        return CXChildVisit_Continue;
    }
    // An enum declaration leaves here with Recurse, which is how its constants are reached. The
    // filter is therefore tested against each constant's name and not against the name of the
    // enum.
    if (kind != CXCursor_FunctionDecl && kind != CXCursor_EnumConstantDecl && kind != CXCursor_TypedefDecl &&
        kind != CXCursor_MacroDefinition) {
        return CXChildVisit_Recurse;
    }
    if (!has_file_location(cursor)) return CXChildVisit_Recurse;
    const std::string name = to_string(clang_getCursorSpelling(cursor));
    if (!importer->matches_filter(name)) return CXChildVisit_Recurse;
    switch (kind) {
        case CXCursor_FunctionDecl:
            importer->process_function(cursor);
            break;
        case CXCursor_EnumConstantDecl:
            importer->process_enum_constant(cursor);
            break;
        case CXCursor_TypedefDecl:
            importer->process_typedef(cursor);
            break;
        case CXCursor_MacroDefinition:
            importer->process_macro(cursor);
            break;
        default:
            break;
    }
    return CXChildVisit_Recurse;
}

// Leaves out just the one declaration: the caller returns without adding its record, the fault
// names it, and the walk goes on with the next cursor.
void CImporter::refuse_too_deep(const std::string& name) {
    faults_.add(fmt::format(fmt::runtime(errors::C_TYPE_TOO_DEEP), name, kMaxCTypeDepth));
}

void CImporter::process_function(CXCursor cursor) {
    CFunction function;
    function.name = to_string(clang_getCursorSpelling(cursor));
    const CXType type = clang_getCursorType(cursor);
    // The function type contains the result and all parameter types, so this one test comes before
    // any of them is spelled.
    if (too_deep(type)) return refuse_too_deep(function.name);
    function.return_type = canonical_spelling(clang_getResultType(type));
    function.is_variadic = clang_isFunctionTypeVariadic(type) != 0;
    const int count = clang_Cursor_getNumArguments(cursor);
    for (int i = 0; i < count; ++i) {
        CXCursor argument = clang_Cursor_getArgument(cursor, static_cast<unsigned>(i));
        // A parameter without a name in the header, as in int f(int), is recorded with type "int"
        // and an empty name.
        function.params.add({canonical_spelling(clang_getCursorType(argument)),
                             to_string(clang_getCursorSpelling(argument))});
    }
    functions_.add(std::move(function));
}

// A forward declaration is a struct cursor as well and gives a record without fields. The record
// is moved only after the visit, since the visitor writes through a pointer into it.
void CImporter::process_struct(CXCursor cursor) {
    CStruct record;
    record.name = to_string(clang_getCursorSpelling(cursor));
    FieldVisit visit{&record.fields};
    clang_visitChildren(cursor, field_visitor, &visit);
    if (visit.too_deep) return refuse_too_deep(record.name);
    structs_.add(std::move(record));
}

void CImporter::process_enum_constant(CXCursor cursor) {
    CEnumConstant constant;
    constant.name = to_string(clang_getCursorSpelling(cursor));
    // The value comes from the compiler, so constants without an initializer are covered too: in
    // enum { A = 5, B }, B is recorded as 6.
    constant.value = clang_getEnumConstantDeclValue(cursor);
    enum_constants_.add(std::move(constant));
}

// The underlying type is resolved all the way down: after typedef int a; typedef a b; the record
// for b says "int", not "a".
void CImporter::process_typedef(CXCursor cursor) {
    CTypedef record;
    record.name = to_string(clang_getCursorSpelling(cursor));
    if (too_deep(clang_getTypedefDeclUnderlyingType(cursor))) return refuse_too_deep(record.name);
    record.underlying_type = canonical_spelling(clang_getTypedefDeclUnderlyingType(cursor));
    typedefs_.add(std::move(record));
}

// Records the macro's text without evaluating it. #define LIMIT (1<<4) gives the tokens LIMIT ( 1
// << 4 ), so the value is "( 1 << 4 )", with one space between tokens whatever the spacing in the
// header. For a function-like macro the parameter list is part of the value.
void CImporter::process_macro(CXCursor cursor) {
    CXToken* tokens = nullptr;
    unsigned count = 0;
    clang_tokenize(tu_, clang_getCursorExtent(cursor), &tokens, &count);
    std::string value;
    // The first token is the macro's own name.
    for (unsigned i = 1; i < count; ++i) {
        if (i > 1) value += ' ';
        value += to_string(clang_getTokenSpelling(tu_, tokens[i]));
    }
    // Tokens are released after the last one is spelled and before the early return below, so that
    // flag macros don't leak them.
    if (tokens) clang_disposeTokens(tu_, tokens, count);
    if (value.empty()) return;  // a flag macro
    macros_.add(CMacro{to_string(clang_getCursorSpelling(cursor)), std::move(value)});
}

}  // namespace zk
