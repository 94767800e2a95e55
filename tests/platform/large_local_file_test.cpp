// A local picture file far larger than any picture (a disk image saved under
// a picture's name): smart mode measures it without reading it.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/system_picture_probe.h"
#include "platform/scratch_folder.h"
#include "text/encoding.h"

namespace kelvane {
namespace {

// The process's peak resident memory so far, in bytes (VmHWM).
std::int64_t peak_memory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

TEST(LargeLocalFile, TwoGigabytesAreMeasuredAndNeverRead) {
    testing::ScratchFolder folder;
    const std::string name = folder.file("page_01.jpg");
    constexpr std::int64_t kSize = std::int64_t{2} << 30;
    std::ofstream(name, std::ios::binary).put('\xFF');
    std::filesystem::resize_file(name, kSize);  // sparse: no disk space taken
    const Text path = text_from_utf8(name);
    const std::int64_t before = peak_memory();
    ASSERT_GT(before, 0);

    SystemPictureProbe sizes;
    EXPECT_EQ(file_size(path), kSize);
    EXPECT_EQ(sizes.local_size(path), kSize);
    EXPECT_EQ(sizes.local_print(path), std::nullopt);  // larger than any picture: not decoded

    EXPECT_LT(peak_memory() - before, std::int64_t{64} << 20);
}

TEST(LargeLocalFile, MissingFoldersAndEmptyFilesMeasureZero) {
    testing::ScratchFolder folder;
    std::ofstream(folder.file("empty.jpg"), std::ios::binary);
    for (const std::string& name : {folder.file("empty.jpg"), folder.file("missing.jpg"), folder.path().string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file_size(text_from_utf8(name)), 0);
    }
    EXPECT_EQ(file_size(Text()), 0);
}

}  // namespace
}  // namespace kelvane
