#include "player/MidiFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "player/MediaPlayer.h"

namespace vorlane {

namespace {

// Far beyond any real MIDI file: a larger file is surely something else.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024 * 1024;

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.string() + "\"";
}

[[noreturn]] void ThrowSystemError(const char* action, const std::filesystem::path& file,
                                   int error) {
    throw CPlayerError(std::string("Cannot ") + action + " " + Quoted(file) + ": " +
                       std::strerror(error) + ".");
}

// Refuses what is not a plain file before opening it: opening a FIFO would block.
void CheckIsPlainFile(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        ThrowSystemError("open", file, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw CPlayerError(Quoted(file) + " is a folder, not a MIDI file.");
    }
    if (!S_ISREG(info.st_mode)) {
        throw CPlayerError(Quoted(file) + " is not a regular file, so it cannot be a MIDI file.");
    }
}

class CFileDescriptor {
  public:
    explicit CFileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~CFileDescriptor() { ::close(m_descriptor); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_descriptor; }

  private:
    int m_descriptor;
};

// Reads up to the end, however long the file has become since stat(): straight
// into the result, sized for the file as it is now, one byte more to meet the
// end without growing.
std::vector<std::uint8_t> ReadToEnd(const CFileDescriptor& descriptor,
                                    const std::filesystem::path& file) {
    struct stat info {};
    std::size_t expected = 0;
    if (::fstat(descriptor.Get(), &info) == 0 && info.st_size > 0) {
        expected = std::min(static_cast<std::size_t>(info.st_size), kLargestFile);
    }
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(used + 65536);
        }
        const ssize_t count = ::read(descriptor.Get(), bytes.data() + used, bytes.size() - used);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ThrowSystemError("read", file, errno);
        }
        if (count == 0) {
            bytes.resize(used);
            return bytes;
        }
        used += static_cast<std::size_t>(count);
        if (used > kLargestFile) {
            throw CPlayerError(Quoted(file) + " is larger than " +
                               std::to_string(kLargestFile / (std::size_t{1024} * 1024)) +
                               " MB: too large to be a MIDI file.");
        }
    }
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
    CheckIsPlainFile(file);
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        ThrowSystemError("open", file, errno);
    }
    const CFileDescriptor open(descriptor);
    return ReadToEnd(open, file);
}

}  // namespace vorlane
