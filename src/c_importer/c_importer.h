#pragma once

#include <set>
#include <string>
#include <string_view>

#include <clang-c/Index.h>

#include "c_importer/c_import_cache.h"
#include "c_importer/c_records.h"
#include "util/array.h"

namespace zk {

struct CHeaderInput;

// Reads C headers through libclang and collects the functions, enum
// constants, integer-like macros, structs and typedefs whose names match the
// configured patterns. It never compiles or links anything. One importer
// serves one native module or one header import; several headers imported by
// one importer accumulate their declarations, in import order.
class CImporter {
public:
    CImporter();
    ~CImporter();
    CImporter(const CImporter&) = delete;
    CImporter& operator=(const CImporter&) = delete;

    // Parses `header` through an in-memory wrapper that includes it, with
    // `config`'s include directories, and collects the matching declarations
    // of everything it includes. False when the header cannot be used (see
    // `faults`) or libclang made no translation unit. Parse errors do not
    // stop the import: what libclang did read is collected. `config.includes`
    // is not read.
    bool import_header_by_name(const std::string& header, const CImportConfig& config);

    const array<CFunction>& functions() const { return functions_; }
    const array<CEnumConstant>& enum_constants() const { return enum_constants_; }
    const array<CMacro>& macros() const { return macros_; }
    const array<CStruct>& structs() const { return structs_; }
    const array<CTypedef>& typedefs() const { return typedefs_; }
    // The reason of the last failure, or libclang's diagnostics of the last
    // header; kept for debugging only.
    const std::string& error() const { return error_; }
    // Problems the user must hear of (a header that cannot be used), as
    // diagnostic texts, in the order met.
    const array<std::string>& faults() const { return faults_; }

    // Whether every import so far can be answered again from its records
    // while its dependencies stay unchanged: no fault, no error in a
    // header, no file changed while it was read.
    bool reusable() const { return reusable_ && faults_.empty(); }
    // The files libclang read, their directories and the include
    // directories, as they were when read; a directory that did not exist
    // has an identity of zeros.
    const array<CFileIdentity>& dependencies() const { return dependencies_; }

    // The text of a libclang string, which is released.
    static std::string to_string(CXString string);

private:
    static CXChildVisitResult visitor_callback(CXCursor cursor, CXCursor parent, CXClientData importer);
    bool matches_filter(std::string_view name) const;
    void process_function(CXCursor cursor);
    void process_struct(CXCursor cursor);
    void process_enum_constant(CXCursor cursor);
    void process_typedef(CXCursor cursor);
    void process_macro(CXCursor cursor);
    // A declaration whose type nests too deeply to be spelled is left out,
    // with a fault naming it.
    void refuse_too_deep(const std::string& name);
    void add_dependency(const std::string& path);
    void record_dependencies(const CHeaderInput& input, const array<std::string>& include_dirs);

    CXIndex index_;
    CXTranslationUnit tu_ = nullptr;
    array<CFunction> functions_;
    array<CEnumConstant> enum_constants_;
    array<CMacro> macros_;
    array<CStruct> structs_;
    array<CTypedef> typedefs_;
    std::set<std::string> symbol_filter_;
    std::string error_;
    array<std::string> faults_;
    bool reusable_ = true;
    array<CFileIdentity> dependencies_;
    std::set<std::string> dependency_paths_;
};

}  // namespace zk
