#include "MidiFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "MediaPlayer.h"

namespace vorlane {

namespace {

// Far beyond any real MIDI file: a larger file is surely something else.
constexpr std::size_t kLargestFile = 64 * 1024 * 1024;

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

// Reads up to the end, however long the file has become since stat().
std::vector<std::uint8_t> ReadToEnd(const CFileDescriptor& descriptor,
                                    const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ThrowSystemError("read", file, errno);
        }
        if (count == 0) {
            return bytes;
        }
        if (bytes.size() + static_cast<std::size_t>(count) > kLargestFile) {
            throw CPlayerError(Quoted(file) + " is larger than " +
                               std::to_string(kLargestFile / (1024 * 1024)) +
                               " MB: too large to be a MIDI file.");
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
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
