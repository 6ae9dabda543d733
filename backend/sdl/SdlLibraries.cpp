#include "backend/sdl/SdlLibraries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_loadso.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Log.h"

#ifndef CHILLY_IMAGE_LIB_NAME
#define CHILLY_IMAGE_LIB_NAME "libSDL2_image-2.0.so.0"
#endif
#ifndef CHILLY_TEXT_LIB_NAME
#define CHILLY_TEXT_LIB_NAME "libSDL2_ttf-2.0.so.0"
#endif
#ifndef CHILLY_SOUND_LIB_NAME
#define CHILLY_SOUND_LIB_NAME "libSDL2_mixer-2.0.so.0"
#endif

namespace cp::sdl {

const char* const kImageLibName = CHILLY_IMAGE_LIB_NAME;
const char* const kTextLibName = CHILLY_TEXT_LIB_NAME;
const char* const kSoundLibName = CHILLY_SOUND_LIB_NAME;

bool OpenLibrary(const char* file, const LibraryFunction* functions, int count, std::string& why) {
    void* handle = SDL_LoadObject(file);
    if (!handle) {
        const char* error = SDL_GetError();
        why = error && *error ? error : std::string(file) + " could not be opened";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        void* address = SDL_LoadFunction(handle, functions[i].name);
        if (!address) {
            why = std::string(file) + " lacks " + functions[i].name;
            SDL_UnloadObject(handle);
            return false;
        }
        std::memcpy(functions[i].slot, &address, sizeof address); // a function pointer's bytes
    }
    return true; // kept open for the rest of the run
}

namespace {

// One library: opened once, by the first caller; later callers read the table without a lock.
template <class Table> struct Opened {
    Opened(const char* title, const char* without, const char* defaultFile) : title(title), without(without), defaultFile(defaultFile) {}
    const char* title;   // as the log names it: "SDL2_image"
    const char* without; // what the game then goes without
    const char* defaultFile;
    std::mutex mutex;
    std::atomic<const Table*> ready{nullptr};
    std::atomic<bool> opened{false};
    bool tried = false;
    const char* file = nullptr; // a test's override
    std::string why;
    Table table{};
};

Opened<ImageLibrary> gImage{"SDL2_image", "sprites not drawn at an earlier start are left out and no picture can be saved",
                            CHILLY_IMAGE_LIB_NAME};
Opened<TextLibrary> gText{"SDL2_ttf", "texts not drawn at an earlier start are left out", CHILLY_TEXT_LIB_NAME};
Opened<SoundLibrary> gSound{"SDL2_mixer", "the game plays without sound", CHILLY_SOUND_LIB_NAME};

#ifndef CHILLY_LINK_SDL_LIBS
// The table's functions by name, in the order of its members.
#define CP_LIBRARY_ENTRY(member, function) {#function, reinterpret_cast<void**>(&t.member)},
std::vector<LibraryFunction> FunctionsOf(ImageLibrary& t) { return {CP_IMAGE_FUNCTIONS(CP_LIBRARY_ENTRY)}; }
std::vector<LibraryFunction> FunctionsOf(TextLibrary& t) { return {CP_TEXT_FUNCTIONS(CP_LIBRARY_ENTRY)}; }
std::vector<LibraryFunction> FunctionsOf(SoundLibrary& t) { return {CP_SOUND_FUNCTIONS(CP_LIBRARY_ENTRY)}; }
#undef CP_LIBRARY_ENTRY
#else
// The linked functions themselves.
#define CP_LIBRARY_LINKED(member, function) t.member = &function;
void Linked(ImageLibrary& t) { CP_IMAGE_FUNCTIONS(CP_LIBRARY_LINKED) }
void Linked(TextLibrary& t) { CP_TEXT_FUNCTIONS(CP_LIBRARY_LINKED) }
void Linked(SoundLibrary& t) { CP_SOUND_FUNCTIONS(CP_LIBRARY_LINKED) }
#undef CP_LIBRARY_LINKED
#endif

// Called once, under the library's lock, after it opened.
void Started(ImageLibrary& t) {
    // The PNG loader otherwise starts itself on first use, which is not safe on several threads.
    t.Init(IMG_INIT_PNG);
}
void Started(TextLibrary&) {}
void Started(SoundLibrary&) {}

template <class Table> const Table* Get(Opened<Table>& lib) {
    if (const Table* t = lib.ready.load(std::memory_order_acquire)) return t;
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.tried) return lib.ready.load(std::memory_order_relaxed);
    lib.tried = true;
    const char* file = lib.file ? lib.file : lib.defaultFile;
    bool ok = false;
#ifdef CHILLY_LINK_SDL_LIBS
    if (lib.file) { // a test naming another file: only whether it opens counts
        void* handle = SDL_LoadObject(file);
        ok = handle != nullptr;
        if (!ok) lib.why = SDL_GetError();
    } else {
        ok = true;
    }
    if (ok) Linked(lib.table);
#else
    std::vector<LibraryFunction> functions = FunctionsOf(lib.table);
    ok = OpenLibrary(file, functions.data(), static_cast<int>(functions.size()), lib.why);
#endif
    if (!ok) {
        LogWarning(std::string(lib.title) + " cannot be used (" + lib.why + "): " + lib.without);
        return nullptr;
    }
    Started(lib.table);
    lib.opened = true;
    lib.ready.store(&lib.table, std::memory_order_release);
    return &lib.table;
}

template <class Table> std::string Missing(Opened<Table>& lib) {
    std::lock_guard<std::mutex> lock(lib.mutex);
    return std::string(lib.title) + " is not available" + (lib.why.empty() ? "" : " (" + lib.why + ")");
}

template <class Table> void Reopen(Opened<Table>& lib, const char* file) {
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.file = file;
    lib.tried = false;
    lib.why.clear();
    lib.opened = false;
    lib.ready.store(nullptr);
}

} // namespace

const ImageLibrary* ImageLib() { return Get(gImage); }
const TextLibrary* TextLib() { return Get(gText); }
const SoundLibrary* SoundLib() { return Get(gSound); }

std::string ImageLibMissing() { return Missing(gImage); }
std::string TextLibMissing() { return Missing(gText); }
std::string SoundLibMissing() { return Missing(gSound); }

bool SavePngFile(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
    auto failed = [&](const std::string& why) {
        error = "could not write " + file.string() + ": " + why;
        return false;
    };
    const ImageLibrary* image = ImageLib();
    if (!image) return failed(ImageLibMissing());
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // O_NONBLOCK: a named pipe with no reader fails at once (ENXIO) instead of waiting for one.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return failed(errno == ENXIO ? "not a regular file" : std::strerror(errno)); // ENXIO: a pipe
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed("not a regular file");
    }
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return failed(why);
    }
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        return failed(std::strerror(errno));
    }
    SDL_RWops* rw = SDL_RWFromFP(out, SDL_TRUE);
    if (!rw) {
        std::fclose(out);
        return failed(SDL_GetError());
    }
    if (image->SavePngRw(surface, rw, 1) != 0) return failed(IMG_GetError());
    return true;
}

bool ImageLibOpened() { return gImage.opened; }
bool TextLibOpened() { return gText.opened; }
bool SoundLibOpened() { return gSound.opened; }

void ReopenLibraryForTests(SdlLibrary which, const char* file) {
    switch (which) {
    case SdlLibrary::Image: Reopen(gImage, file); break;
    case SdlLibrary::Text: Reopen(gText, file); break;
    case SdlLibrary::Sound: Reopen(gSound, file); break;
    }
}

} // namespace cp::sdl
