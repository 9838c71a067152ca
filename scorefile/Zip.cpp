/*
 * Lists, reads, replaces and creates zip archives that live in memory as byte strings, calling
 * libzip only through a table of function pointers. ZipCalls fills that table once, either by
 * dlopen and dlsym when SCOREFILE_ZIP_SONAME is defined or by taking the addresses of the linked
 * functions. Each public function first opens an Archive over the caller's bytes, and Open refuses
 * when the load recorded a problem, so no null pointer is ever called. The Archive's destructor
 * discards the archive and frees the source. Writers close the archive into the source it was
 * opened over and copy the written bytes back into a result string.
 */
#include "scorefile/Zip.h"

#include <zip.h>
#ifdef SCOREFILE_ZIP_SONAME
#include <dlfcn.h>
#endif

#include <algorithm>

namespace scorefile {

namespace {

// The library is loaded when an archive is first read or written rather than with the program:
// most scores are plain files, and libzip with the libraries it needs (a crypto library among
// them) costs every run about 1.4 MiB and, under an emulator, 20 ms of start-up. Where no
// library name is configured (a static build), the functions are linked in.
#define SCOREFILE_ZIP_CALLS(X) \
    X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_strerror) \
    X(zip_fclose) X(zip_file_add) X(zip_file_replace) X(zip_file_set_mtime) \
    X(zip_file_strerror) X(zip_fopen_index) X(zip_fread) X(zip_get_name) \
    X(zip_get_num_entries) X(zip_name_locate) X(zip_open_from_source) \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create) \
    X(zip_source_close) X(zip_source_free) X(zip_source_keep) X(zip_source_open) \
    X(zip_source_read) X(zip_source_stat) X(zip_stat_index) X(zip_stat_init) X(zip_strerror)

struct ZipLibrary {
// Each pointer takes the exact type of the libzip function of the same name, so every call through
// the table is checked against the library's own declarations.
#define SCOREFILE_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    SCOREFILE_ZIP_CALLS(SCOREFILE_ZIP_POINTER)
#undef SCOREFILE_ZIP_POINTER
    std::string problem;  // why it could not be loaded; empty once it is
};

// When dlopen fails, problem holds dlerror's text and every pointer stays null. When symbols are
// missing, loading goes on but only the first missing name is recorded, so an empty problem is the
// one sign that the table is complete.
ZipLibrary LoadZipLibrary() {
    ZipLibrary library;
#ifdef SCOREFILE_ZIP_SONAME
    void* handle = dlopen(SCOREFILE_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        library.problem = dlerror();
        return library;
    }
#define SCOREFILE_ZIP_LOAD(name)                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));    \
    if (!library.name && library.problem.empty())                                     \
        library.problem = SCOREFILE_ZIP_SONAME " has no " #name;
#else
// In a static build every pointer is set and problem stays empty, so Open never refuses.
#define SCOREFILE_ZIP_LOAD(name) library.name = &::name;
#endif
    SCOREFILE_ZIP_CALLS(SCOREFILE_ZIP_LOAD)
#undef SCOREFILE_ZIP_LOAD
    return library;
}

// Loaded once, by whichever thread comes first.
const ZipLibrary& ZipCalls() {
    // A failed load is cached like a good one, so the library is not tried again in the same run.
    static const ZipLibrary library = LoadZipLibrary();
    return library;
}

// The stack buffer ReadZipMember decompresses into takes up to 64 KiB per zip_fread call.
constexpr size_t kReadChunk = 64 * 1024;

std::string Describe(zip_error_t* error) {
    return ZipCalls().zip_error_strerror(error);
}

// An archive opened over bytes in memory. The source is kept past the archive's close, so
// that what a close wrote can be read back; both are released on destruction.
class Archive {
public:
    Archive() = default;
    // zip_discard drops unsaved changes, so an archive that never reached a successful CloseInto
    // leaves the caller's bytes untouched.
    ~Archive() {
        if (zip_) ZipCalls().zip_discard(zip_);
        if (source_) ZipCalls().zip_source_free(source_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // `bytes` must outlive the object: the source reads it where it is.
    bool Open(const std::string& bytes, int flags, std::string& error) {
        // Checked before any pointer is used, since a failed load leaves them null.
        if (!ZipCalls().problem.empty()) {
            error = "compressed scores cannot be read or written here: the zip library "
                    "cannot be loaded (" + ZipCalls().problem + ")";
            return false;
        }
        zip_error_t status;
        ZipCalls().zip_error_init(&status);
        // The final 0 leaves the buffer owned by the caller, which is why bytes must outlive the
        // object. Empty input passes a null pointer with size 0.
        source_ = ZipCalls().zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0,
                                           &status);
        if (!source_) {
            error = "cannot read the archive: " + Describe(&status);
            ZipCalls().zip_error_fini(&status);
            return false;
        }
        // This extra reference is the one zip_open_from_source takes on success, so zip_close
        // cannot free the source and CloseInto can read the written archive from it.
        ZipCalls().zip_source_keep(source_);
        zip_ = ZipCalls().zip_open_from_source(source_, flags, &status);
        if (!zip_) {
            // The archive that failed to open took no reference: the one kept for it goes
            // here, the source's own one with the object.
            ZipCalls().zip_source_free(source_);
            error = "not a readable zip archive: " + Describe(&status);
            ZipCalls().zip_error_fini(&status);
            return false;
        }
        ZipCalls().zip_error_fini(&status);
        return true;
    }

    zip_t* Get() const { return zip_; }

    // Writes the changed archive and reads it back from the source.
    bool CloseInto(std::string& result, std::string& error) {
        // On failure zip_ stays set and the destructor discards it, leaving result untouched.
        if (ZipCalls().zip_close(zip_) != 0) {
            error = std::string("cannot write the archive: ") + ZipCalls().zip_strerror(zip_);
            return false;
        }
        // A successful zip_close has freed the archive, so it must not be discarded again in the
        // destructor.
        zip_ = nullptr;
        zip_stat_t info;
        ZipCalls().zip_stat_init(&info);
        // The close rewrote the buffer source, so it is opened and stat'ed again to learn the new
        // size.
        if (ZipCalls().zip_source_open(source_) != 0) {
            error = "cannot read the written archive back";
            return false;
        }
        // Without a known size the result cannot be sized, so the read-back counts as failed.
        bool ok = ZipCalls().zip_source_stat(source_, &info) == 0 && (info.valid & ZIP_STAT_SIZE);
        if (ok) {
            result.resize(static_cast<size_t>(info.size));
            size_t got = 0;
            // zip_source_read may return fewer bytes than asked for. For example, a 100000-byte
            // archive may come back as 65536 and then 34464 bytes. A 0 or negative return before
            // the string is full fails the read-back.
            while (ok && got < result.size()) {
                zip_int64_t n = ZipCalls().zip_source_read(source_, &result[got], result.size() - got);
                if (n <= 0)
                    ok = false;
                else
                    got += static_cast<size_t>(n);
            }
        }
        // Closed whether or not reading succeeded, to match the open above.
        ZipCalls().zip_source_close(source_);
        if (!ok) error = "cannot read the written archive back";
        return ok;
    }

private:
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

// An absent member gives Missing rather than Damaged, so callers can tell a missing name from a
// broken archive.
ZipResult Locate(zip_t* zip, const std::string& name, zip_uint64_t& index, std::string& error) {
    zip_int64_t found = ZipCalls().zip_name_locate(zip, name.c_str(), 0);
    if (found < 0) {
        error = "the archive has no member '" + name + "'";
        return ZipResult::Missing;
    }
    index = static_cast<zip_uint64_t>(found);
    return ZipResult::Ok;
}

// Rounds down: a cap of 1572864 bytes prints as "1 MiB", and any cap under 1 MiB prints as "0
// MiB".
std::string Mebibytes(uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

}  // namespace

ZipResult ListZip(const std::string& archive, std::vector<std::string>& names, std::string& error) {
    names.clear();
    Archive zip;
    // Every open failure, whether a bad library or a bad archive, is reported as Damaged.
    if (!zip.Open(archive, ZIP_RDONLY | ZIP_CHECKCONS, error)) return ZipResult::Damaged;
    zip_int64_t count = ZipCalls().zip_get_num_entries(zip.Get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = ZipCalls().zip_get_name(zip.Get(), static_cast<zip_uint64_t>(i), 0);
        // names keeps the names read before the unreadable one.
        if (!name) {
            error = "a member of the archive has an unreadable name";
            return ZipResult::Damaged;
        }
        names.push_back(name);
    }
    return ZipResult::Ok;
}

ZipResult ReadZipMember(const std::string& archive, const std::string& name, uint64_t cap,
                        std::string& data, std::string& error) {
    data.clear();
    Archive zip;
    if (!zip.Open(archive, ZIP_RDONLY | ZIP_CHECKCONS, error)) return ZipResult::Damaged;
    zip_uint64_t index = 0;
    ZipResult found = Locate(zip.Get(), name, index, error);
    if (found != ZipResult::Ok) return found;
    zip_stat_t info;
    ZipCalls().zip_stat_init(&info);
    if (ZipCalls().zip_stat_index(zip.Get(), index, 0, &info) != 0) {
        error = "'" + name + "': " + ZipCalls().zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    // Members are opened without a password, so an encrypted one cannot be read.
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        error = "'" + name + "' is encrypted";
        return ZipResult::Damaged;
    }
    // The header's size is tested first so an oversized member is refused before any
    // decompression. The loop below tests again, because the header may lie.
    if ((info.valid & ZIP_STAT_SIZE) && info.size > cap) {
        error = "'" + name + "' claims " + std::to_string(info.size) + " bytes, more than the " +
                Mebibytes(cap) + " a score may expand to";
        return ZipResult::TooLarge;
    }
    zip_file_t* file = ZipCalls().zip_fopen_index(zip.Get(), index, 0);
    if (!file) {
        error = "'" + name + "': " + ZipCalls().zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    // The claimed size is only a first guess: the data decide, up to the cap.
    if (info.valid & ZIP_STAT_SIZE) data.reserve(static_cast<size_t>(info.size));
    char chunk[kReadChunk];
    ZipResult result = ZipResult::Ok;
    while (true) {
        zip_int64_t n = ZipCalls().zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            error = "'" + name + "' is damaged: " + ZipCalls().zip_file_strerror(file);
            result = ZipResult::Damaged;
            break;
        }
        if (n == 0) break;
        // The check comes before the append, so data never exceeds cap. For example, with cap
        // 1048576, 1000000 bytes held and n = 65536, the total 1065536 is over the cap and the
        // read stops as TooLarge.
        if (data.size() + static_cast<uint64_t>(n) > cap) {
            error = "'" + name + "' expands to more than the " + Mebibytes(cap) +
                    " a score may expand to";
            result = ZipResult::TooLarge;
            break;
        }
        data.append(chunk, static_cast<size_t>(n));
    }
    ZipCalls().zip_fclose(file);
    // Checked only when the header gave a size, and only after a read that otherwise succeeded.
    if (result == ZipResult::Ok && (info.valid & ZIP_STAT_SIZE) && data.size() != info.size) {
        // The checksum covers the data, not the header: a size that lies is damage too.
        error = "'" + name + "' holds " + std::to_string(data.size()) + " bytes but claims " +
                std::to_string(info.size);
        result = ZipResult::Damaged;
    }
    // Swapping with an empty string releases the memory, not just the contents, so a failed large
    // read frees its buffer.
    if (result != ZipResult::Ok) std::string().swap(data);
    return result;
}

ZipResult ReplaceZipMember(const std::string& archive, const std::string& name,
                           const std::string& data, std::string& result, std::string& error) {
    Archive zip;
    // Opened without ZIP_RDONLY so the archive can be changed and written back.
    if (!zip.Open(archive, ZIP_CHECKCONS, error)) return ZipResult::Damaged;
    zip_uint64_t index = 0;
    ZipResult found = Locate(zip.Get(), name, index, error);
    if (found != ZipResult::Ok) return found;
    zip_stat_t info;
    ZipCalls().zip_stat_init(&info);
    // The return is not checked. zip_stat_init leaves valid empty, so a failed stat only skips the
    // mtime step below.
    ZipCalls().zip_stat_index(zip.Get(), index, 0, &info);
    // The buffer is not copied, so data must stay alive until CloseInto writes the archive.
    // zip_file_replace takes the source only on success, which is why it is freed here on failure.
    zip_source_t* source =
        ZipCalls().zip_source_buffer(zip.Get(), data.empty() ? nullptr : data.data(), data.size(), 0);
    if (!source || ZipCalls().zip_file_replace(zip.Get(), index, source, 0) != 0) {
        if (source) ZipCalls().zip_source_free(source);
        error = std::string("cannot replace '") + name + "': " + ZipCalls().zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    // The replaced member is deflated whatever its old method was.
    ZipCalls().zip_set_file_compression(zip.Get(), index, ZIP_CM_DEFLATE, 0);
    // The member keeps its old modification time rather than taking the time of the rewrite.
    if (info.valid & ZIP_STAT_MTIME) ZipCalls().zip_file_set_mtime(zip.Get(), index, info.mtime, 0);
    return zip.CloseInto(result, error) ? ZipResult::Ok : ZipResult::Damaged;
}

bool CreateZip(const std::vector<std::pair<std::string, std::string>>& members, std::string& result,
               std::string& error) {
    // A static empty string satisfies Open's rule that the bytes outlive the Archive. ZIP_CREATE
    // with ZIP_TRUNCATE starts an empty archive.
    static const std::string kEmpty;
    Archive zip;
    if (!zip.Open(kEmpty, ZIP_CREATE | ZIP_TRUNCATE, error)) return false;
    for (const auto& member : members) {
        const std::string& data = member.second;
        zip_source_t* source =
            ZipCalls().zip_source_buffer(zip.Get(), data.empty() ? nullptr : data.data(), data.size(), 0);
        zip_int64_t index =
            source ? ZipCalls().zip_file_add(zip.Get(), member.first.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) ZipCalls().zip_source_free(source);
            error = "cannot add '" + member.first + "': " + ZipCalls().zip_strerror(zip.Get());
            return false;
        }
        // mimetype is stored uncompressed, as compressed MusicXML containers expect. Members are
        // added in vector order, so it is first only if the caller put it first.
        ZipCalls().zip_set_file_compression(zip.Get(), static_cast<zip_uint64_t>(index),
                                 member.first == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // If writing fails, the Archive's destructor discards the unfinished archive and result is
    // left unset.
    return zip.CloseInto(result, error);
}

}  // namespace scorefile
