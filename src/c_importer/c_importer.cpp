#include "c_importer/c_importer.h"

#include <vector>

#include "c_importer/header_source.h"
#include "util/pattern.h"

namespace zk {

namespace {

std::string canonical_spelling(CXType type) {
    return CImporter::to_string(clang_getTypeSpelling(clang_getCanonicalType(type)));
}

// Predefined and built-in macros, and the declarations the compiler makes up
// itself, come from no file: they are no part of any header.
bool has_file_location(CXCursor cursor) {
    CXFile file = nullptr;
    clang_getFileLocation(clang_getCursorLocation(cursor), &file, nullptr, nullptr, nullptr);
    return file != nullptr;
}

CXChildVisitResult field_visitor(CXCursor cursor, CXCursor, CXClientData data) {
    if (clang_getCursorKind(cursor) == CXCursor_FieldDecl) {
        auto* fields = static_cast<array<CStructField>*>(data);
        CStructField field;
        field.name = CImporter::to_string(clang_getCursorSpelling(cursor));
        field.type = canonical_spelling(clang_getCursorType(cursor));
        fields->add(std::move(field));
    }
    return CXChildVisit_Continue;
}

}  // namespace

// Declarations from precompiled headers are kept; libclang prints no
// diagnostics itself (an add-on must not write to the host's streams).
CImporter::CImporter() : index_(clang_createIndex(0, 0)) {}

CImporter::~CImporter() {
    if (tu_) clang_disposeTranslationUnit(tu_);
    clang_disposeIndex(index_);
}

std::string CImporter::to_string(CXString string) {
    const char* text = clang_getCString(string);
    std::string result = text ? text : "";
    clang_disposeString(string);
    return result;
}

bool CImporter::import_header_by_name(const std::string& header, const CImportConfig& config) {
    symbol_filter_.clear();
    for (const std::string& pattern : config.symbols) symbol_filter_.insert(pattern);

    CHeaderInput input;
    if (std::optional<std::string> fault = prepare_c_header(header, config, input)) {
        error_ = *fault;
        faults_.add(std::move(*fault));
        return false;
    }

    std::vector<const char*> arguments;
    arguments.reserve(input.arguments.size());
    for (const std::string& argument : input.arguments) arguments.push_back(argument.c_str());

    std::vector<CXUnsavedFile> unsaved;
    unsaved.push_back(CXUnsavedFile{input.wrapper_name.c_str(), input.wrapper_text.data(),
                                    static_cast<unsigned long>(input.wrapper_text.size())});
    if (!input.header_path.empty()) {
        unsaved.push_back(CXUnsavedFile{input.header_path.c_str(), input.header_text.data(),
                                        static_cast<unsigned long>(input.header_text.size())});
    }

    if (tu_) {
        clang_disposeTranslationUnit(tu_);
        tu_ = nullptr;
    }
    // The detailed preprocessing record makes macro definitions visible.
    tu_ = clang_parseTranslationUnit(index_, input.wrapper_name.c_str(), arguments.data(),
                                     static_cast<int>(arguments.size()), unsaved.data(),
                                     static_cast<unsigned>(unsaved.size()),
                                     CXTranslationUnit_DetailedPreprocessingRecord);
    if (!tu_) {
        error_ = "Failed to parse header: " + header;
        return false;
    }

    const unsigned diagnostic_count = clang_getNumDiagnostics(tu_);
    if (diagnostic_count > 0) {
        error_ = "Parse errors in header:\n";
        for (unsigned i = 0; i < diagnostic_count; ++i) {
            CXDiagnostic diagnostic = clang_getDiagnostic(tu_, i);
            error_ += to_string(clang_formatDiagnostic(diagnostic, CXDiagnostic_DisplaySourceLocation));
            error_ += "\n";
            clang_disposeDiagnostic(diagnostic);
        }
    }

    clang_visitChildren(clang_getTranslationUnitCursor(tu_), visitor_callback, this);
    return true;
}

bool CImporter::matches_filter(std::string_view name) const {
    if (symbol_filter_.empty()) return true;
    for (const std::string& pattern : symbol_filter_) {
        if (matches_pattern(name, pattern)) return true;
    }
    return false;
}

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

void CImporter::process_function(CXCursor cursor) {
    CFunction function;
    function.name = to_string(clang_getCursorSpelling(cursor));
    const CXType type = clang_getCursorType(cursor);
    function.return_type = canonical_spelling(clang_getResultType(type));
    function.is_variadic = clang_isFunctionTypeVariadic(type) != 0;
    const int count = clang_Cursor_getNumArguments(cursor);
    for (int i = 0; i < count; ++i) {
        CXCursor argument = clang_Cursor_getArgument(cursor, static_cast<unsigned>(i));
        function.params.add({canonical_spelling(clang_getCursorType(argument)),
                             to_string(clang_getCursorSpelling(argument))});
    }
    functions_.add(std::move(function));
}

void CImporter::process_struct(CXCursor cursor) {
    CStruct record;
    record.name = to_string(clang_getCursorSpelling(cursor));
    clang_visitChildren(cursor, field_visitor, &record.fields);
    structs_.add(std::move(record));
}

void CImporter::process_enum_constant(CXCursor cursor) {
    CEnumConstant constant;
    constant.name = to_string(clang_getCursorSpelling(cursor));
    constant.value = clang_getEnumConstantDeclValue(cursor);
    enum_constants_.add(std::move(constant));
}

void CImporter::process_typedef(CXCursor cursor) {
    CTypedef record;
    record.name = to_string(clang_getCursorSpelling(cursor));
    record.underlying_type = canonical_spelling(clang_getTypedefDeclUnderlyingType(cursor));
    typedefs_.add(std::move(record));
}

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
    if (tokens) clang_disposeTokens(tu_, tokens, count);
    if (value.empty()) return;  // a flag macro
    macros_.add(CMacro{to_string(clang_getCursorSpelling(cursor)), std::move(value)});
}

}  // namespace zk
