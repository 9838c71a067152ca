// The zip container of a compressed MusicXML file (.mxl), through libzip: listing members,
// reading one with a cap on what it may expand to, replacing one while every other member,
// the archive comment and each member's attributes and extra fields stay as they were, and
// making a new archive. Archives are byte strings in memory; nothing here keeps a file or an
// archive open between calls. Plain functions, safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace scorefile {

enum class ZipResult {
    Ok,
    Damaged,   // not a zip archive, or one whose structure or data do not hold together
    TooLarge,  // the member claims or expands to more than the cap
    Missing,   // no member of that name
};

// The names of the archive's members, in directory order.
ZipResult ListZip(const std::string& archive, std::vector<std::string>& names, std::string& error);

// The uncompressed bytes of the member `name`. A member that claims more than `cap` bytes is
// refused before anything is inflated; one whose data inflate past `cap` (whatever it claims)
// is refused as soon as it does, so at most `cap` bytes are ever held.
ZipResult ReadZipMember(const std::string& archive, const std::string& name, uint64_t cap,
                        std::string& data, std::string& error);

// The archive with the member `name` holding `data` (deflated) instead; every other member is
// copied as it was stored, and the replaced one keeps its place, time, attributes and comment.
ZipResult ReplaceZipMember(const std::string& archive, const std::string& name,
                           const std::string& data, std::string& result, std::string& error);

// A new archive of the members in order; a member named "mimetype" is stored uncompressed, as
// the first member of an .mxl must be, the others are deflated.
bool CreateZip(const std::vector<std::pair<std::string, std::string>>& members, std::string& result,
               std::string& error);

}  // namespace scorefile
