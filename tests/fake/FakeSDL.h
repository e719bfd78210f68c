#pragma once

// A recording stand-in for the SDL functions the program uses, linked in place of libSDL2. Every
// call is logged as text with its arguments ("SDL_RenderClear(renderer)"); handles show as
// window, renderer and texture, null pointers as null. Any call can be made to fail, events can
// be queued, and events can be made to arrive after the n-th present or delay.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

// The texture format the screen must ask for, as the log shows it: bytes b, g, r, a in memory.
const std::string kTextureFormat = std::to_string(SDL_PIXELFORMAT_BGRA32);

// Forgets every call, event, failure and frame.
void Reset();

// Makes every later call of the named SDL function fail: a status function returns status, a
// handle function returns null whatever status says.
void Fail(const std::string& function, int status = -1);
// The text SDL_GetError hands back.
constexpr const char* kErrorText = "fake SDL failure";

// An event to queue: its type and, for SDL_WINDOWEVENT, which window event it is.
struct Event {
    Event(Uint32 type, Uint8 window = SDL_WINDOWEVENT_NONE) : type(type), window(window) {}
    Uint32 type;
    Uint8 window;
};

void PushEvent(Event event);
size_t QueuedEvents();
// Queues the event right after the n-th SDL_RenderPresent (counted from 1).
void PushEventAfterPresent(int n, Event event);
// Queues the event right after the n-th SDL_Delay (counted from 1).
void PushEventAfterDelay(int n, Event event);

const std::vector<std::string>& Calls();
int Count(const std::string& function);
// The pixel pointer of the last SDL_UpdateTexture, and a copy of the frame it pointed to: each
// pixel's bytes b, g, r, a as the value 0xAARRGGBB, on any byte order.
const void* LastUploadPointer();
const std::vector<uint32_t>& LastUpload();

// When set, every call is also written as one line to this descriptor (for forked children).
void SetLogFd(int fd);

// The fake handles.
SDL_Window* Window();
SDL_Renderer* Renderer();
SDL_Texture* Texture();

}  // namespace fake
