/*
 * Picks a codec by file name and wraps reading and writing in checks that turn failures into
 * one-line ToolErrors. Reading checks the options and the file's kind before a decoder opens it.
 * Writing goes through a temporary file beside the target: check the size and path, create the
 * file with SIGINT blocked, encode into it, look for an interrupt, then rename. The temporary file
 * is removed on each failure path after its creation, so the target name changes only at the
 * rename.
 */
#include "image_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "errors.h"
#include "interrupt.h"

namespace kelrma_tool {

namespace {

// A dot before the last slash belongs to a folder name, so "shots.v2/out" has no extension, while
// "a/B.PNG" gives "png".
std::string lower_extension(std::string const& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The result can always be passed to stat() or prefixed to a name: "out.png" gives "." and
// "/out.png" gives "/" rather than an empty string.
std::string folder_of(std::string const& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(std::string const& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp makes files readable by the owner only; the output should get the
// mode a plain open would have given it.
mode_t creation_mode() {
    // umask() can only report the mask by replacing it, so it is set to 0 and put straight back.
    // The static does this once per process; a mask of 022 gives mode 0644.
    static mode_t const mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

FileFormat format_for_path(std::string const& path) {
    std::string ext = lower_extension(path);
    if (ext == "png") return FileFormat::Png;
    if (ext == "exr") return FileFormat::Exr;
    if (ext == "jpg" || ext == "jpeg") return FileFormat::Jpeg;
    throw ToolError(
        "'" + path + "': unknown image type (use a .png or .exr file name; .jpg is read too)",
        kExitUsage);
}

std::string size_limit_text() {
    return "the limit is " + std::to_string(kMaxSide) + " pixels per side and " +
           std::to_string(kMaxPixels / (1024 * 1024)) + " megapixels";
}

void check_image_size(std::int64_t w, std::int64_t h, std::string const& what) {
    if (w <= 0 || h <= 0)
        throw ToolError(what + " is empty (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // The sides are tested before the product, so w * h is at most 16384 * 16384 and cannot
    // overflow. 16384 x 4096 is exactly the pixel limit and passes; 16384 x 4097 does not.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        throw ToolError(what + " is too large: " + std::to_string(w) + " x " + std::to_string(h) +
                        " (" + size_limit_text() + ")");
}

void check_requested_size(int w, int h) {
    try {
        check_image_size(w, h, "the requested image");
    } catch (ToolError const& e) {
        // Same message, but with the status for a bad command line instead of the default one.
        throw ToolError(e.what(), kExitUsage);
    }
}

void check_output_path(std::string const& path) {
    if (format_for_path(path) == FileFormat::Jpeg)
        throw ToolError(
            "'" + path + "': the tool reads JPEG but does not write it (use .png or .exr)",
            kExitUsage);
    struct stat st {};
    // A failing stat() is no error here, since the output usually does not exist yet.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw ToolError("cannot write '" + path + "': it is a directory");
    std::string const folder = folder_of(path);
    if (stat(folder.c_str(), &st) != 0)
        throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw ToolError("cannot write '" + path + "': '" + folder + "' is not a folder");
    if (access(folder.c_str(), W_OK) != 0)
        throw ToolError("cannot write '" + path + "': " + std::strerror(errno));
}

Image read_image(std::string const& path, ReadOptions const& options) {
    FileFormat format = format_for_path(path);
    if (format != FileFormat::Exr && !options.layer.empty())
        throw ToolError("--layer applies to OpenEXR input only, not '" + path + "'", kExitUsage);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
    // stat() follows symbolic links, so a link to a regular file is accepted, while directories
    // and pipes are refused before a decoder opens them.
    if (!S_ISREG(st.st_mode)) throw ToolError("cannot read '" + path + "': not a regular file");
    if (access(path.c_str(), R_OK) != 0)
        throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
    switch (format) {
        case FileFormat::Png: return read_png(path);
        case FileFormat::Jpeg: return read_jpeg(path);
        case FileFormat::Exr: break;
    }
    return read_exr(path, options.layer);
}

void write_image(Image const& image, std::string const& path, WriteOptions const& options) {
    FileFormat format = format_for_path(path);
    check_image_size(image.width, image.height, "the image for '" + path + "'");

    // Also refuses an existing directory, which rename() would replace
    // when empty.
    check_output_path(path);

    // The temporary file sits in the target's own folder because rename() cannot move a file
    // across file systems.
    std::string tmpl = folder_of(path) + "/." + base_of(path) + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    // mkstemp() overwrites the X's in place, so it needs a writable, null-terminated buffer.
    name.push_back('\0');
    // SIGINT waits while the file is made and registered, so a second Ctrl-C
    // that exits at once cannot leave it behind.
    TempFileGuard guard;
    sigset_t sigint, previous;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &previous);
    int fd = mkstemp(name.data());
    // Saved at once, because the calls before the throw below may change errno.
    int const err = errno;
    if (fd >= 0) guard.set(name.data());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) throw ToolError("cannot write '" + path + "': " + std::strerror(err));
    fchmod(fd, creation_mode());
    // Only the name is needed from here on: the writers take a path and open the file themselves.
    close(fd);
    std::string tmp(name.data());

    try {
        // Anything but Exr is Png here, as check_output_path() has already refused Jpeg.
        if (format != FileFormat::Exr) write_png(image, tmp);
        else write_exr(image, tmp, options.exr_pixels);
    } catch (ToolError const& e) {
        unlink(tmp.c_str());
        // Rethrown to name the path the user gave, keeping the status the writer chose.
        throw ToolError("cannot write '" + path + "': " + e.what(), e.status());
    } catch (std::exception const& e) {
        unlink(tmp.c_str());
        throw ToolError("cannot write '" + path + "': " + e.what());
    }
    // The last look at the flag before the target is touched. The flag is never cleared once
    // raised, so throw_if_interrupted() is certain to throw here.
    if (interrupted()) {
        unlink(tmp.c_str());
        throw_if_interrupted();
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        throw ToolError("cannot write '" + path + "': " + std::strerror(err));
    }
}

}  // namespace kelrma_tool
