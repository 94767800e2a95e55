#include "engine/distinct_pictures.h"

#include <map>
#include <string>

namespace kelvane {

std::vector<PictureAccount> distinct_pictures(const std::vector<PictureRef>& tags, std::vector<std::size_t>& picture_of_tag) {
    std::vector<PictureAccount> pictures;
    std::map<std::string, std::size_t> index;
    picture_of_tag.clear();
    for (const PictureRef& tag : tags) {
        const auto [it, added] = index.try_emplace(tag.target.bytes(), pictures.size());
        if (added) {
            pictures.push_back({.src = tag.value});
        } else {
            ++pictures[it->second].occurrences;
        }
        picture_of_tag.push_back(it->second);
    }
    return pictures;
}

}  // namespace kelvane
