#include "engine/replace_result.h"

#include <algorithm>

namespace kelvane {

std::size_t ReplaceResult::pictures_without_link() const {
    return static_cast<std::size_t>(
        std::count_if(pictures.begin(), pictures.end(), [](const PictureAccount& p) { return !p.link; }));
}

std::size_t ReplaceResult::links_unused() const {
    return static_cast<std::size_t>(std::count_if(link_accounts.begin(), link_accounts.end(), [](const LinkAccount& l) {
        return !l.picture && l.unused != LinkUnused::already_in_code;
    }));
}

std::size_t ReplaceResult::pictures_paired(Pairing pairing) const {
    return static_cast<std::size_t>(std::count_if(pictures.begin(), pictures.end(), [pairing](const PictureAccount& p) {
        return p.link && p.pairing == pairing;
    }));
}

std::size_t ReplaceResult::links_failed() const {
    return static_cast<std::size_t>(std::count_if(link_accounts.begin(), link_accounts.end(), [](const LinkAccount& l) {
        return l.unused == LinkUnused::download_failed;
    }));
}

std::size_t ReplaceResult::links_already_in_code() const {
    return static_cast<std::size_t>(std::count_if(link_accounts.begin(), link_accounts.end(), [](const LinkAccount& l) {
        return l.unused == LinkUnused::already_in_code;
    }));
}

std::size_t ReplaceResult::pictures_not_fitting_code() const {
    return static_cast<std::size_t>(
        std::count_if(pictures.begin(), pictures.end(), [](const PictureAccount& p) { return p.size_mismatch.has_value(); }));
}

}  // namespace kelvane
