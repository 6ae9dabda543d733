/*
 * Finds the functions of three SDL add-on libraries at run time, or takes their linked addresses,
 * and hands them out as tables filled on first request. Each library has one Opened record. The
 * getters go through Get, which opens the library, fills its table and starts it under the
 * record's mutex, then publishes the table's address in an atomic so that later calls skip the
 * lock. A failure is remembered too: its reason stays in the record for Missing to quote, and no
 * new attempt is made until Reopen resets the record.
 */
#include "backend/sdl/SdlLibraries.h"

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

// Slots are filled in list order, so when the third function is missing the first two already hold
// addresses in a library that has been unloaded again. The table behind the slots may be used only
// after true.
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
        // Copied as bytes because the slot really holds a function pointer of another type, which
        // an assignment through void** would write as the wrong type.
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
    // Null until the table is filled and started, then the address of `table` in this same record.
    std::atomic<const Table*> ready{nullptr};
    std::atomic<bool> opened{false};
    // Guarded by the mutex. Set while `ready` is null, it means that the attempt failed.
    bool tried = false;
    // Only the pointer is kept, so the text must live until the getter has used it.
    const char* file = nullptr; // a test's override
    std::string why;
    Table table{};
};

// The second text ends the warning that Get logs: "SDL2_image cannot be used (reason): sprites not
// drawn at an earlier start ...".
Opened<ImageLibrary> gImage{"SDL2_image", "sprites not drawn at an earlier start are left out and no picture can be saved",
                            CHILLY_IMAGE_LIB_NAME};
Opened<TextLibrary> gText{"SDL2_ttf", "texts not drawn at an earlier start are left out", CHILLY_TEXT_LIB_NAME};
Opened<SoundLibrary> gSound{"SDL2_mixer", "the game plays without sound", CHILLY_SOUND_LIB_NAME};

#ifndef CHILLY_LINK_SDL_LIBS
// The table's functions by name, in the order of its members.
std::vector<LibraryFunction> FunctionsOf(ImageLibrary& t) {
    // The casts hide each member's type, so a name paired with the wrong member still compiles and
    // fails only when called. The list points into `t`, which must outlive it.
    return {{"IMG_Init", reinterpret_cast<void**>(&t.Init)},
            {"IMG_Load", reinterpret_cast<void**>(&t.Load)},
            {"IMG_LoadSizedSVG_RW", reinterpret_cast<void**>(&t.LoadSizedSvg)},
            {"IMG_SavePNG", reinterpret_cast<void**>(&t.SavePng)}};
}
std::vector<LibraryFunction> FunctionsOf(TextLibrary& t) {
    return {{"TTF_Init", reinterpret_cast<void**>(&t.Init)},
            {"TTF_Quit", reinterpret_cast<void**>(&t.Quit)},
            {"TTF_OpenFont", reinterpret_cast<void**>(&t.OpenFont)},
            {"TTF_CloseFont", reinterpret_cast<void**>(&t.CloseFont)},
            {"TTF_FontHeight", reinterpret_cast<void**>(&t.FontHeight)},
            {"TTF_SetFontHinting", reinterpret_cast<void**>(&t.SetFontHinting)},
            {"TTF_SetFontWrappedAlign", reinterpret_cast<void**>(&t.SetFontWrappedAlign)},
            {"TTF_SizeUTF8", reinterpret_cast<void**>(&t.SizeUtf8)},
            {"TTF_RenderUTF8_Blended", reinterpret_cast<void**>(&t.RenderUtf8Blended)},
            {"TTF_RenderUTF8_Blended_Wrapped", reinterpret_cast<void**>(&t.RenderUtf8BlendedWrapped)},
            {"TTF_FontAscent", reinterpret_cast<void**>(&t.FontAscent)},
            {"TTF_GlyphIsProvided32", reinterpret_cast<void**>(&t.GlyphIsProvided32)},
            {"TTF_SetFontDirection", reinterpret_cast<void**>(&t.SetFontDirection)},
            {"TTF_SetFontScriptName", reinterpret_cast<void**>(&t.SetFontScriptName)}};
}
std::vector<LibraryFunction> FunctionsOf(SoundLibrary& t) {
    return {{"Mix_Init", reinterpret_cast<void**>(&t.Init)},
            {"Mix_Quit", reinterpret_cast<void**>(&t.Quit)},
            {"Mix_OpenAudio", reinterpret_cast<void**>(&t.OpenAudio)},
            {"Mix_CloseAudio", reinterpret_cast<void**>(&t.CloseAudio)},
            {"Mix_AllocateChannels", reinterpret_cast<void**>(&t.AllocateChannels)},
            {"Mix_LoadWAV_RW", reinterpret_cast<void**>(&t.LoadWavRw)},
            {"Mix_FreeChunk", reinterpret_cast<void**>(&t.FreeChunk)},
            {"Mix_PlayChannelTimed", reinterpret_cast<void**>(&t.PlayChannelTimed)},
            {"Mix_HaltChannel", reinterpret_cast<void**>(&t.HaltChannel)},
            {"Mix_Playing", reinterpret_cast<void**>(&t.Playing)},
            {"Mix_Volume", reinterpret_cast<void**>(&t.Volume)},
            {"Mix_MasterVolume", reinterpret_cast<void**>(&t.MasterVolume)},
            {"Mix_Pause", reinterpret_cast<void**>(&t.Pause)},
            {"Mix_Resume", reinterpret_cast<void**>(&t.Resume)}};
}
#else
// The linked functions themselves.
void Linked(ImageLibrary& t) { t = {&IMG_Init, &IMG_Load, &IMG_LoadSizedSVG_RW, &IMG_SavePNG}; }
void Linked(TextLibrary& t) {
    // Filled by position, so the order must follow the members of TextLibrary. Swapping two
    // functions of the same signature, such as TTF_FontHeight and TTF_FontAscent, would go
    // unnoticed by the compiler.
    t = {&TTF_Init,       &TTF_Quit,           &TTF_OpenFont,        &TTF_CloseFont,          &TTF_FontHeight,
         &TTF_SetFontHinting, &TTF_SetFontWrappedAlign, &TTF_SizeUTF8, &TTF_RenderUTF8_Blended, &TTF_RenderUTF8_Blended_Wrapped,
         &TTF_FontAscent, &TTF_GlyphIsProvided32, &TTF_SetFontDirection, &TTF_SetFontScriptName};
}
void Linked(SoundLibrary& t) {
    t = {&Mix_Init,  &Mix_Quit,   &Mix_OpenAudio, &Mix_CloseAudio,  &Mix_AllocateChannels, &Mix_LoadWAV_RW, &Mix_FreeChunk,
         &Mix_PlayChannelTimed, &Mix_HaltChannel, &Mix_Playing, &Mix_Volume, &Mix_MasterVolume, &Mix_Pause, &Mix_Resume};
}
#endif

// Called once, under the library's lock, after it opened.
void Started(ImageLibrary& t) {
    // The PNG loader otherwise starts itself on first use, which is not safe on several threads.
    t.Init(IMG_INIT_PNG);
}
// Text and sound have nothing to start here; the empty overloads let Get call Started on whichever
// table it holds.
void Started(TextLibrary&) {}
void Started(SoundLibrary&) {}

template <class Table> const Table* Get(Opened<Table>& lib) {
    // Pairs with the release store below: a thread that sees the pointer also sees the filled
    // table and what Started did.
    if (const Table* t = lib.ready.load(std::memory_order_acquire)) return t;
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Reached by threads that waited while another one opened the library, and by every call after
    // a failure, which gets nullptr. The mutex already orders the memory, so a relaxed load is
    // enough.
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
        // Logged with the mutex held, so the log's sink must not ask for this same library: the
        // mutex is not recursive.
        LogWarning(std::string(lib.title) + " cannot be used (" + lib.why + "): " + lib.without);
        return nullptr;
    }
    // Before the table is published, so that no other thread can call into the library while it
    // starts.
    Started(lib.table);
    lib.opened = true;
    lib.ready.store(&lib.table, std::memory_order_release);
    return &lib.table;
}

// Takes the lock because `why` is a plain string that Get may be writing. Before any attempt, or
// after a success, there is no reason to quote and the text ends at "is not available".
template <class Table> std::string Missing(Opened<Table>& lib) {
    std::lock_guard<std::mutex> lock(lib.mutex);
    return std::string(lib.title) + " is not available" + (lib.why.empty() ? "" : " (" + lib.why + ")");
}

// Unloads nothing. Table pointers handed out earlier still point at the same table, whose entries
// the next Get rewrites, so no other thread may be using the library meanwhile.
template <class Table> void Reopen(Opened<Table>& lib, const char* file) {
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.file = file;
    lib.tried = false;
    lib.why.clear();
    lib.opened = false;
    lib.ready.store(nullptr);
}

} // namespace

// The first call loads the library and may take a while; other threads asking for the same one
// wait for it.
const ImageLibrary* ImageLib() { return Get(gImage); }
const TextLibrary* TextLib() { return Get(gText); }
const SoundLibrary* SoundLib() { return Get(gSound); }

std::string ImageLibMissing() { return Missing(gImage); }
std::string TextLibMissing() { return Missing(gText); }
std::string SoundLibMissing() { return Missing(gSound); }

// Reads the flag alone, so asking does not itself open the library.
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
