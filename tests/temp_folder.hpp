#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards (also
// when the test took away its own write permission), and the reading of written files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace orvalis::test {

class TempFolder {
  public:
    TempFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "orvalis-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const;

  private:
    std::string path_;
};

// The whole content of a file ("" when it cannot be read).
inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string TempFolder::read(const std::string& name) const { return read_all(file(name)); }

// Width and height of a PNG image: big-endian 32-bit numbers at bytes 16..23 of its IHDR.
inline std::pair<int, int> png_size(const std::string& bytes) {
    auto be = [&](std::size_t off) {
        return (static_cast<unsigned char>(bytes.at(off)) << 24) |
               (static_cast<unsigned char>(bytes.at(off + 1)) << 16) |
               (static_cast<unsigned char>(bytes.at(off + 2)) << 8) |
               static_cast<unsigned char>(bytes.at(off + 3));
    };
    return {be(16), be(20)};
}

}  // namespace orvalis::test
