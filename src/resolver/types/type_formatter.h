#pragma once

#include <string>

#include "sema/type.h"

namespace zk {

class Resolver;

// How a type is written. The display form is the one users read; the other
// form is the key that interning tables and generic instance ids are built
// from.
struct FormatOptions {
    bool for_display = true;
    // In the key form, write the ids of the lifetimes a reference carries, so
    // that references with different lifetimes key differently.
    bool show_lifetimes = false;
};

// Writes type text with one set of options, at every nesting level.
//
// The text is appended to a caller's buffer rather than returned piece by
// piece: interning builds a key on every lookup, and appending keeps that to
// at most one growing buffer instead of one string per nested type.
//
// Which key form is written depends on the revision of the resolver's
// context: the earlier one writes every type without global id as
// "Type:{id}:{display}", the later one spells pointer-like types and
// optionals by their structure.
class TypeFormatter {
public:
    TypeFormatter(Resolver* resolver, FormatOptions options);

    std::string format(ZelType* type);
    std::string format_data(TypeKind kind, ZelType::Data* data);
    std::string format_list(const TypeList& list);

    void write(std::string& out, ZelType* type);
    void write_data(std::string& out, TypeKind kind, ZelType::Data* data);
    void write_list(std::string& out, const TypeList& list, const char* separator = ",");

    // Display text longer than this is cut (at a character boundary) and
    // ends in "...": a type that shares its parts (Pair<T, T> nested twenty
    // deep) is small while its text is exponential, and the writer stops
    // once the cut is reached instead of spelling it out first.
    static constexpr size_t MAX_DISPLAY_LENGTH = 2048;

private:
    void write_display_bounded(std::string& out, ZelType* type);
    void write_display(std::string& out, ZelType* type);
    void write_key(std::string& out, ZelType* type);
    void write_subtype(std::string& out, ZelType* type);

    Resolver* m_resolver;
    FormatOptions m_options;
    bool m_later;
    // Types whose text is being written: a type met again inside its own
    // text (a This without target, a self-referential instance) is written
    // by its kind name instead of recursing for ever.
    array<ZelType*> m_active;
    // While display text is written: the length of the output where it is
    // cut; 0 otherwise.
    size_t m_display_end = 0;
};

}  // namespace zk
