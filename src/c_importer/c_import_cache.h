#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "c_importer/c_records.h"
#include "util/array.h"

namespace zk {

// Which file a path named when it was looked at: a file replaced, rewritten
// or touched since then has another identity. For a directory, the time
// also changes when an entry is added or removed.
struct CFileIdentity {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified_ns = 0;
    bool operator==(const CFileIdentity&) const = default;
};

// The identity of what `path` names now; none when it cannot be looked at.
std::optional<CFileIdentity> identify_file(const std::string& path);

// What the C importer read for one native module: its plain records, never
// nodes or types (each request builds its own from them).
struct CImportRecords {
    array<CFunction> functions;
    array<CEnumConstant> enum_constants;
    array<CMacro> macros;
    array<CStruct> structs;
    array<CTypedef> typedefs;
};

// The key of one import: its headers, in order, and everything libclang is
// given for them (patterns, include directories, base directory).
std::string c_import_key(const array<std::string>& headers, const CImportConfig& config);

// The records of the last few imports, each kept with the identity of every
// file and directory it depends on, and handed out again only while all of
// them are unchanged. Libclang's parse of a large header costs tens of
// milliseconds, and every request would pay it again. The least recently
// used entry goes when a new one comes in full; the calls may come from
// several threads.
class CImportCache {
public:
    static constexpr size_t kDefaultCapacity = 4;
    explicit CImportCache(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // The records kept under `key` when every file they depend on is still
    // the one they were read from; a stale entry is dropped.
    std::shared_ptr<const CImportRecords> find(const std::string& key);
    // Keeps `records` under `key` with the identities of what they depend
    // on (a path that named nothing has an identity of zeros).
    void store(const std::string& key, std::shared_ptr<const CImportRecords> records,
               array<CFileIdentity> dependencies);
    size_t size() const;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const CImportRecords> records;
        array<CFileIdentity> dependencies;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // the most recently used first
    size_t capacity_;
};

}  // namespace zk
