// Times sequence mode on slice code with 1,000 tags and 1,000 links.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/replace_command.h"
#include "memory_window.h"

namespace {

constexpr int kPictures = 1000;
constexpr int kRuns = 7;

std::string number(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

std::string slice_code() {
    std::string code = "<table id=\"__01\" width=\"750\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
    for (int i = 1; i <= kPictures; ++i) {
        code += "<tr><td><img src=\"images/page_" + number(i) +
                ".jpg\" width=\"750\" height=\"120\" alt=\"\"></td></tr>\r\n";
    }
    return code + "</table>";
}

std::string link_list() {
    std::string links;
    for (int i = 1; i <= kPictures; ++i) {
        if (i > 1) links += "\r\n";
        links += "https://img.example.com/imgextra/i4/2200700000000/O1CN01page" + number(i) + "_!!2200700000000.jpg";
    }
    return links;
}

}  // namespace

int main() {
    using namespace kelvane;
    const Text code(slice_code());
    const Text links(link_list());

    std::vector<double> millis;
    for (int run = 0; run < kRuns; ++run) {
        bench::MemoryWindow window;
        window.sequence_checked = true;
        window.set_text(EditBox::编辑框1, code);
        window.set_text(EditBox::编辑框2, links);

        const auto start = std::chrono::steady_clock::now();
        replace_in_sequence(window);
        const auto end = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());

        if (window.list_count() != kPictures || window.clipboard.bytes().find("images/") != std::string::npos) {
            std::fprintf(stderr, "sequence mode did not pair all %d pictures\n", kPictures);
            return 1;
        }
    }

    std::sort(millis.begin(), millis.end());
    double total = 0;
    for (double m : millis) total += m;
    std::printf("sequence mode, %d tags and %d links (%zu bytes of code, %zu of links), %d runs\n", kPictures,
                kPictures, code.bytes().size(), links.bytes().size(), kRuns);
    std::printf("per run: min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n", millis.front(),
                millis[millis.size() / 2], total / kRuns, millis.back());
    return 0;
}
