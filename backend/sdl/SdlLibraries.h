#pragma once
// SDL2_image, SDL2_ttf and SDL2_mixer, each opened the first time the game needs it rather than
// linked: together they bring some eighty libraries (codecs, synthesisers, font shapers) whose
// loading would otherwise sit on every start, while a later start draws its first frame from the
// disk cache and opens sound only once that frame is shown. Each library is opened by its SONAME
// (SDL_LoadObject) with a table of the functions the game calls. A library that is missing, or
// lacks one of those functions, is said once in the log, naming it, and its getter then returns
// nullptr for good: the game goes on without new pictures, new text or sound.
// Built with CHILLY_LINK_SDL_LIBS (Android, which packages them; the tools), the tables simply
// hold the linked functions. Every getter is safe to call from any thread.
#include <string>
#include <string_view>

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace cp::sdl {

struct ImageLibrary {
    decltype(&IMG_Init) Init;
    decltype(&IMG_Load) Load;
    decltype(&IMG_LoadSizedSVG_RW) LoadSizedSvg;
    decltype(&IMG_SavePNG) SavePng;
};

struct TextLibrary {
    decltype(&TTF_Init) Init;
    decltype(&TTF_Quit) Quit;
    decltype(&TTF_OpenFont) OpenFont;
    decltype(&TTF_CloseFont) CloseFont;
    decltype(&TTF_FontHeight) FontHeight;
    decltype(&TTF_SetFontHinting) SetFontHinting;
    decltype(&TTF_SetFontWrappedAlign) SetFontWrappedAlign;
    decltype(&TTF_SizeUTF8) SizeUtf8;
    decltype(&TTF_RenderUTF8_Blended) RenderUtf8Blended;
    decltype(&TTF_RenderUTF8_Blended_Wrapped) RenderUtf8BlendedWrapped;
    // For texts in more than one script (backend/sdl/TextCache.cpp): each run of letters is set
    // in the first font that has them, and shaped by HarfBuzz (Debian's SDL_ttf is built with it)
    // in its script's direction.
    decltype(&TTF_FontAscent) FontAscent;
    decltype(&TTF_GlyphIsProvided32) GlyphIsProvided32;
    decltype(&TTF_SetFontDirection) SetFontDirection;
    decltype(&TTF_SetFontScriptName) SetFontScriptName;
};

struct SoundLibrary {
    decltype(&Mix_Init) Init;
    decltype(&Mix_Quit) Quit;
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_LoadWAV_RW) LoadWavRw;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_Playing) Playing;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_MasterVolume) MasterVolume;
    decltype(&Mix_Pause) Pause;
    decltype(&Mix_Resume) Resume;
};

// nullptr when the library cannot be had (said once in the log).
const ImageLibrary* ImageLib();
const TextLibrary* TextLib();
const SoundLibrary* SoundLib();

// What an error message says when the getter gave nullptr: "SDL2_image is not available (...)".
std::string ImageLibMissing();
std::string TextLibMissing();
std::string SoundLibMissing();

// True once the library has been opened (for start-up checks: a later start opens none of them
// before its first frame).
bool ImageLibOpened();
bool TextLibOpened();
bool SoundLibOpened();

// The names the libraries are opened by (their SONAMEs on Linux).
extern const char* const kImageLibName;
extern const char* const kTextLibName;
extern const char* const kSoundLibName;

// One function the game needs from a library: its name, and where its address goes.
struct LibraryFunction {
    const char* name;
    void** slot;
};
// Opens `file` and fills every slot; false with `why` saying what is missing (the library, or
// the first function it lacks) when it cannot. Leaves the library open on success.
bool OpenLibrary(const char* file, const LibraryFunction* functions, int count, std::string& why);

// For tests: the next use of that library opens `file` instead (a name that does not exist makes
// it missing, in either build), forgetting what was opened; nullptr goes back to the usual name.
enum class SdlLibrary { Image, Text, Sound };
void ReopenLibraryForTests(SdlLibrary which, const char* file);

} // namespace cp::sdl
