// The mapping of C type spellings to Zel types.

#include <string>
#include <string_view>

#include "c_importer/native_module.h"
#include "context/compilation_context.h"

namespace zk {

namespace {

// `word` must not be empty, or the loop would match at the same position forever. The search
// resumes where the erased text stood, so back-to-back repeats go too.
void remove_all(std::string& text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Compares whole spellings, so the caller must strip qualifiers and outer blanks first; "const
// int" would fall through to the opaque word.
ZelType* base_type(const SystemTypes& t, std::string_view text) {
    if (text == "int" || text == "int32_t" || text == "signed int") return t.int32;
    if (text == "unsigned int" || text == "uint32_t") return t.uint32;
    if (text == "long" || text == "int64_t" || text == "long long") return t.int64;
    if (text == "unsigned long" || text == "uint64_t" || text == "unsigned long long" || text == "size_t") {
        return t.uint64;
    }
    if (text == "char" || text == "signed char") return t.byte_;
    if (text == "unsigned char" || text == "uint8_t") return t.uint8;
    if (text == "void") return t.void_;
    if (text == "float") return t.float_;
    if (text == "double") return t.float64;
    // short, _Bool, enums, structs, arrays, function types: an opaque word.
    return t.void_ptr;
}

}  // namespace

ZelType* parse_c_type(CompilationContext* ctx, std::string_view text) {
    // An owned copy to edit; `trimmed` is a view into it, so it must stay alive and unchanged from
    // there on.
    std::string plain(text);
    // The trailing blank keeps the words on either side apart by one space. A "const" ending the
    // text stays, harmless after a star: "const char *const" becomes "char *const", read as "char"
    // and one star.
    remove_all(plain, "const ");
    remove_all(plain, "volatile ");
    remove_all(plain, "restrict");
    const std::string_view trimmed = trim_blanks(plain);

    const SystemTypes& t = ctx->resolve_ctx.system_types;
    const size_t first_star = trimmed.find('*');
    if (first_star == std::string_view::npos) return base_type(t, trimmed);

    ZelType* type = base_type(t, trim_blanks(trimmed.substr(0, first_star)));
    // Wraps from the inside out, one level per star: "char **" starts as `byte_`, becomes a
    // pointer to it, then a pointer to that pointer.
    for (char c : trimmed) {
        if (c != '*') continue;
        ZelType* pointer = ctx->create_type(TypeKind::Pointer);
        pointer->data.pointer->elem = type;
        type = pointer;
    }
    return type;
}

}  // namespace zk
