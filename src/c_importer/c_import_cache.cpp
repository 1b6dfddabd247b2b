/*
 * Keeps recent import results in a list ordered by last use and checks each against the file
 * system before handing it out. The text from c_import_key selects an entry; find compares the
 * file identities stored with it to what the same paths name now, and store replaces or adds one
 * at the front. One mutex guards the list, and it stays locked during those file checks.
 */
#include "c_importer/c_import_cache.h"

#include <sys/stat.h>

#include <utility>

namespace zk {

namespace {

// The length goes first so that text holding digits or a colon can't blur two fields: "a" and "b"
// give 1:a1:b, while "ab" gives 2:ab.
void add_field(std::string& key, const std::string& text) {
    key += std::to_string(text.size());
    key += ':';
    key += text;
}

// The item count keeps neighbouring lists apart: moving the last header into the symbols changes
// the key.
void add_list(std::string& key, const array<std::string>& items) {
    key += std::to_string(items.size());
    key += '[';
    for (const std::string& item : items) add_field(key, item);
}

bool unchanged(const array<CFileIdentity>& dependencies) {
    for (const CFileIdentity& known : dependencies) {
        // A path that named nothing then has an identity of zeros.
        const CFileIdentity now = identify_file(known.path).value_or(CFileIdentity{known.path});
        if (now != known) return false;
    }
    return true;
}

}  // namespace

std::optional<CFileIdentity> identify_file(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    CFileIdentity identity;
    identity.path = path;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<uint64_t>(status.st_size);
    identity.modified_ns = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return identity;
}

std::string c_import_key(const array<std::string>& headers, const CImportConfig& config) {
    std::string key;
    add_list(key, headers);
    add_list(key, config.symbols);
    add_list(key, config.include_paths);
    add_field(key, config.base_directory);
    return key;
}

std::shared_ptr<const CImportRecords> CImportCache::find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key != key) continue;
        if (!unchanged(it->dependencies)) {
            entries_.erase(it);
            return nullptr;
        }
        // Splicing relinks the node without copying it. The caller shares ownership of the
        // records, so they outlive a later eviction.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().records;
    }
    return nullptr;
}

void CImportCache::store(const std::string& key, std::shared_ptr<const CImportRecords> records,
                         array<CFileIdentity> dependencies) {
    if (capacity_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The old entry goes first so that a key occurs once; find stops at the first match.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.erase(it);
            break;
        }
    }
    entries_.push_front(Entry{key, std::move(records), std::move(dependencies)});
    while (entries_.size() > capacity_) entries_.pop_back();
}

size_t CImportCache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace zk
