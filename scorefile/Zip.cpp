#include "scorefile/Zip.h"

#include <zip.h>

#include <algorithm>

namespace scorefile {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

std::string Describe(zip_error_t* error) {
    return zip_error_strerror(error);
}

// An archive opened over bytes in memory. The source is kept past the archive's close, so
// that what a close wrote can be read back; both are released on destruction.
class Archive {
public:
    Archive() = default;
    ~Archive() {
        if (zip_) zip_discard(zip_);
        if (source_) zip_source_free(source_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // `bytes` must outlive the object: the source reads it where it is.
    bool Open(const std::string& bytes, int flags, std::string& error) {
        zip_error_t status;
        zip_error_init(&status);
        source_ = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0,
                                           &status);
        if (!source_) {
            error = "cannot read the archive: " + Describe(&status);
            zip_error_fini(&status);
            return false;
        }
        zip_source_keep(source_);
        zip_ = zip_open_from_source(source_, flags, &status);
        if (!zip_) {
            // The archive that failed to open took no reference: the one kept for it goes
            // here, the source's own one with the object.
            zip_source_free(source_);
            error = "not a readable zip archive: " + Describe(&status);
            zip_error_fini(&status);
            return false;
        }
        zip_error_fini(&status);
        return true;
    }

    zip_t* Get() const { return zip_; }

    // Writes the changed archive and reads it back from the source.
    bool CloseInto(std::string& result, std::string& error) {
        if (zip_close(zip_) != 0) {
            error = std::string("cannot write the archive: ") + zip_strerror(zip_);
            return false;
        }
        zip_ = nullptr;
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_source_open(source_) != 0) {
            error = "cannot read the written archive back";
            return false;
        }
        bool ok = zip_source_stat(source_, &info) == 0 && (info.valid & ZIP_STAT_SIZE);
        if (ok) {
            result.resize(static_cast<size_t>(info.size));
            size_t got = 0;
            while (ok && got < result.size()) {
                zip_int64_t n = zip_source_read(source_, &result[got], result.size() - got);
                if (n <= 0)
                    ok = false;
                else
                    got += static_cast<size_t>(n);
            }
        }
        zip_source_close(source_);
        if (!ok) error = "cannot read the written archive back";
        return ok;
    }

private:
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

ZipResult Locate(zip_t* zip, const std::string& name, zip_uint64_t& index, std::string& error) {
    zip_int64_t found = zip_name_locate(zip, name.c_str(), 0);
    if (found < 0) {
        error = "the archive has no member '" + name + "'";
        return ZipResult::Missing;
    }
    index = static_cast<zip_uint64_t>(found);
    return ZipResult::Ok;
}

std::string Mebibytes(uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

}  // namespace

ZipResult ListZip(const std::string& archive, std::vector<std::string>& names, std::string& error) {
    names.clear();
    Archive zip;
    if (!zip.Open(archive, ZIP_RDONLY | ZIP_CHECKCONS, error)) return ZipResult::Damaged;
    zip_int64_t count = zip_get_num_entries(zip.Get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.Get(), static_cast<zip_uint64_t>(i), 0);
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
    zip_stat_init(&info);
    if (zip_stat_index(zip.Get(), index, 0, &info) != 0) {
        error = "'" + name + "': " + zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) {
        error = "'" + name + "' is encrypted";
        return ZipResult::Damaged;
    }
    if ((info.valid & ZIP_STAT_SIZE) && info.size > cap) {
        error = "'" + name + "' claims " + std::to_string(info.size) + " bytes, more than the " +
                Mebibytes(cap) + " a score may expand to";
        return ZipResult::TooLarge;
    }
    zip_file_t* file = zip_fopen_index(zip.Get(), index, 0);
    if (!file) {
        error = "'" + name + "': " + zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    // The claimed size is only a first guess: the data decide, up to the cap.
    if (info.valid & ZIP_STAT_SIZE) data.reserve(static_cast<size_t>(info.size));
    char chunk[kReadChunk];
    ZipResult result = ZipResult::Ok;
    while (true) {
        zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            error = "'" + name + "' is damaged: " + zip_file_strerror(file);
            result = ZipResult::Damaged;
            break;
        }
        if (n == 0) break;
        if (data.size() + static_cast<uint64_t>(n) > cap) {
            error = "'" + name + "' expands to more than the " + Mebibytes(cap) +
                    " a score may expand to";
            result = ZipResult::TooLarge;
            break;
        }
        data.append(chunk, static_cast<size_t>(n));
    }
    zip_fclose(file);
    if (result == ZipResult::Ok && (info.valid & ZIP_STAT_SIZE) && data.size() != info.size) {
        // The checksum covers the data, not the header: a size that lies is damage too.
        error = "'" + name + "' holds " + std::to_string(data.size()) + " bytes but claims " +
                std::to_string(info.size);
        result = ZipResult::Damaged;
    }
    if (result != ZipResult::Ok) std::string().swap(data);
    return result;
}

ZipResult ReplaceZipMember(const std::string& archive, const std::string& name,
                           const std::string& data, std::string& result, std::string& error) {
    Archive zip;
    if (!zip.Open(archive, ZIP_CHECKCONS, error)) return ZipResult::Damaged;
    zip_uint64_t index = 0;
    ZipResult found = Locate(zip.Get(), name, index, error);
    if (found != ZipResult::Ok) return found;
    zip_stat_t info;
    zip_stat_init(&info);
    zip_stat_index(zip.Get(), index, 0, &info);
    zip_source_t* source =
        zip_source_buffer(zip.Get(), data.empty() ? nullptr : data.data(), data.size(), 0);
    if (!source || zip_file_replace(zip.Get(), index, source, 0) != 0) {
        if (source) zip_source_free(source);
        error = std::string("cannot replace '") + name + "': " + zip_strerror(zip.Get());
        return ZipResult::Damaged;
    }
    zip_set_file_compression(zip.Get(), index, ZIP_CM_DEFLATE, 0);
    if (info.valid & ZIP_STAT_MTIME) zip_file_set_mtime(zip.Get(), index, info.mtime, 0);
    return zip.CloseInto(result, error) ? ZipResult::Ok : ZipResult::Damaged;
}

bool CreateZip(const std::vector<std::pair<std::string, std::string>>& members, std::string& result,
               std::string& error) {
    static const std::string kEmpty;
    Archive zip;
    if (!zip.Open(kEmpty, ZIP_CREATE | ZIP_TRUNCATE, error)) return false;
    for (const auto& member : members) {
        const std::string& data = member.second;
        zip_source_t* source =
            zip_source_buffer(zip.Get(), data.empty() ? nullptr : data.data(), data.size(), 0);
        zip_int64_t index =
            source ? zip_file_add(zip.Get(), member.first.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            error = "cannot add '" + member.first + "': " + zip_strerror(zip.Get());
            return false;
        }
        zip_set_file_compression(zip.Get(), static_cast<zip_uint64_t>(index),
                                 member.first == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    return zip.CloseInto(result, error);
}

}  // namespace scorefile
