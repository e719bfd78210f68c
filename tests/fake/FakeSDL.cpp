/*
 * The SDL functions here, SDL_GetError aside, turn their arguments into one line of text through
 * Record and then answer from a single State object. The functions in namespace fake fill and read
 * that same object: failures set by Fail decide what Status and Handle return, and the present and
 * delay counters pick the scheduled events that join the queue SDL_PollEvent drains. The state
 * outlives a single test and is not locked, so a test that needs an empty log, queue and schedule
 * has to call Reset first.
 */
#include "FakeSDL.h"

#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <sstream>

namespace {

struct State {
    std::vector<std::string> calls;
    std::map<std::string, int> failures;
    std::deque<SDL_Event> queue;
    // Keyed by the value the present counter will reach. Entries stay in the map after they are
    // used, but the counter only rises, so an event scheduled for a count already passed is not
    // delivered until Reset and a new schedule.
    std::map<int, std::vector<fake::Event>> afterPresent;
    std::map<int, std::vector<fake::Event>> afterDelay;
    int presents = 0;
    int delays = 0;
    // The size given to the latest SDL_CreateTexture. SDL_UpdateTexture receives no size of its
    // own and works out from these how many pixels to copy.
    int textureWidth = 0;
    int textureHeight = 0;
    const void* lastUploadPointer = nullptr;
    std::vector<uint32_t> lastUpload;
    int logFd = -1;
};

State state;
// Only the addresses of these matter: each gives one distinct non-null handle that Show can
// recognise. They are not SDL objects, so nothing may read through the handles.
char windowTag, rendererTag, textureTag;

std::string Show(const void* pointer) {
    if (pointer == nullptr)
        return "null";
    if (pointer == &windowTag)
        return "window";
    if (pointer == &rendererTag)
        return "renderer";
    if (pointer == &textureTag)
        return "texture";
    // Rectangles, pixel buffers and event pointers end up here. A fixed word in place of the
    // address keeps the log the same from run to run.
    return "pointer";
}
std::string Show(const char* text) {
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}
std::string Show(int value) {
    return std::to_string(value);
}
std::string Show(Uint32 value) {
    return std::to_string(value);
}
// std::to_string takes the byte as an int, so a colour part of 255 is logged as 255 and not as a
// character.
std::string Show(Uint8 value) {
    return std::to_string(value);
}

template <typename... Args>
void Record(const char* function, Args... args) {
    std::string text = std::string(function) + "(";
    // Empty before the first argument and a comma and space after it, because the fold below
    // changes it once each argument is appended. Record("f", 1, 2) gives f(1, 2), and with no
    // arguments the fold does nothing and the text is f().
    [[maybe_unused]] const char* separator = "";
    ((text += separator + Show(args), separator = ", "), ...);
    text += ")";
    state.calls.push_back(text);
    if (state.logFd >= 0) {
        const std::string line = text + "\n";
        // The text and its newline go out in one unbuffered write, so the line does not wait in a
        // stdio buffer that a process ending abruptly would lose.
        [[maybe_unused]] ssize_t written = write(state.logFd, line.data(), line.size());
    }
}

// The status a function returns: 0 unless it was made to fail.
int Status(const char* function) {
    // A find, not operator[], which would insert an entry for each function asked about; Handle
    // treats the mere presence of an entry as a failure.
    auto failure = state.failures.find(function);
    return failure == state.failures.end() ? 0 : failure->second;
}

template <typename T>
T* Handle(const char* function, char& tag) {
    return state.failures.count(function) ? nullptr : reinterpret_cast<T*>(&tag);
}

void Queue(fake::Event queued) {
    SDL_Event event;
    // SDL_Event is a union, so clearing all of it leaves the fields not set below as zero instead
    // of stack garbage.
    memset(&event, 0, sizeof event);
    event.type = queued.type;
    if (queued.type == SDL_WINDOWEVENT)
        event.window.event = queued.window;
    state.queue.push_back(event);
}

// Events scheduled for the same n keep the order they were added in, and go behind those already
// waiting in the queue.
void QueueAll(const std::map<int, std::vector<fake::Event>>& schedule, int n) {
    auto due = schedule.find(n);
    if (due != schedule.end()) {
        for (fake::Event event : due->second)
            Queue(event);
    }
}

}  // namespace

namespace fake {

void Reset() {
    // Also sets the log descriptor back to -1 without closing it, so whoever opened it still owns
    // it. A reference obtained from Calls() stays valid but now shows an empty log.
    state = State();
}
void Fail(const std::string& function, int status) {
    state.failures[function] = status;
}
void PushEvent(Event event) {
    Queue(event);
}
size_t QueuedEvents() {
    return state.queue.size();
}
void PushEventAfterPresent(int n, Event event) {
    state.afterPresent[n].push_back(event);
}
void PushEventAfterDelay(int n, Event event) {
    state.afterDelay[n].push_back(event);
}
const std::vector<std::string>& Calls() {
    return state.calls;
}
int Count(const std::string& function) {
    int count = 0;
    for (const std::string& call : state.calls) {
        // The opening bracket is part of the comparison so that a name matches only as a whole:
        // SDL_Render does not count SDL_RenderClear(renderer).
        count += call.compare(0, function.size() + 1, function + "(") == 0;
    }
    return count;
}
const void* LastUploadPointer() {
    return state.lastUploadPointer;
}
const std::vector<uint32_t>& LastUpload() {
    return state.lastUpload;
}
void SetLogFd(int fd) {
    state.logFd = fd;
}
SDL_Window* Window() {
    return reinterpret_cast<SDL_Window*>(&windowTag);
}
SDL_Renderer* Renderer() {
    return reinterpret_cast<SDL_Renderer*>(&rendererTag);
}
SDL_Texture* Texture() {
    return reinterpret_cast<SDL_Texture*>(&textureTag);
}

}  // namespace fake

// The SDL functions themselves, with SDL's own declarations.

int SDL_Init(Uint32 flags) {
    // Logged before the failure lookup, so a call that was made to fail still appears in Calls()
    // and Count().
    Record("SDL_Init", flags);
    return Status("SDL_Init");
}

void SDL_Quit(void) {
    Record("SDL_Quit");
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    Record("SDL_CreateWindow", title, x, y, w, h, flags);
    return Handle<SDL_Window>("SDL_CreateWindow", windowTag);
}

void SDL_DestroyWindow(SDL_Window* window) {
    Record("SDL_DestroyWindow", window);
}

void SDL_SetWindowMinimumSize(SDL_Window* window, int min_w, int min_h) {
    Record("SDL_SetWindowMinimumSize", window, min_w, min_h);
}

void SDL_SetWindowMaximumSize(SDL_Window* window, int max_w, int max_h) {
    Record("SDL_SetWindowMaximumSize", window, max_w, max_h);
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    Record("SDL_CreateRenderer", window, index, flags);
    return Handle<SDL_Renderer>("SDL_CreateRenderer", rendererTag);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) {
    Record("SDL_DestroyRenderer", renderer);
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Record("SDL_SetRenderDrawColor", renderer, r, g, b, a);
    return Status("SDL_SetRenderDrawColor");
}

int SDL_RenderClear(SDL_Renderer* renderer) {
    Record("SDL_RenderClear", renderer);
    return Status("SDL_RenderClear");
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                   const SDL_Rect* destination) {
    Record("SDL_RenderCopy", renderer, texture, source, destination);
    return Status("SDL_RenderCopy");
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    Record("SDL_RenderPresent", renderer);
    // The counter goes up before the lookup, which makes the first present number 1.
    QueueAll(state.afterPresent, ++state.presents);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    Record("SDL_CreateTexture", renderer, format, access, w, h);
    // Stored whether or not the creation is made to fail.
    state.textureWidth = w;
    state.textureHeight = h;
    return Handle<SDL_Texture>("SDL_CreateTexture", textureTag);
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    Record("SDL_UpdateTexture", texture, rect, pixels, pitch);
    state.lastUploadPointer = pixels;
    // The copy covers the whole texture with rows packed end to end; rect and pitch are only
    // logged. A caller must supply width * height * 4 bytes: 24 for a 2 x 3 texture. Before any
    // texture is created the count is 0 and no pixel is read.
    const size_t count = static_cast<size_t>(state.textureWidth) * state.textureHeight;
    state.lastUpload.resize(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(pixels);
    for (size_t i = 0; i < count; i++, bytes += 4) {
        // Bytes 10, 20, 30, FF in memory become 0xFF302010. The casts come before the shifts
        // because a byte promotes to int, where a high byte shifted by 24 would not fit.
        state.lastUpload[i] = static_cast<uint32_t>(bytes[3]) << 24 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
    }
    return Status("SDL_UpdateTexture");
}

void SDL_DestroyTexture(SDL_Texture* texture) {
    Record("SDL_DestroyTexture", texture);
}

// An empty queue leaves a quit event in *event with result 0: a caller must look at the result.
int SDL_PollEvent(SDL_Event* event) {
    Record("SDL_PollEvent", static_cast<const void*>(event));
    if (state.queue.empty()) {
        event->type = SDL_QUIT;
        return 0;
    }
    *event = state.queue.front();
    state.queue.pop_front();
    return 1;
}

void SDL_Delay(Uint32 ms) {
    // Returns at once without sleeping, so a loop paced by delays runs at full speed and only the
    // count moves on.
    Record("SDL_Delay", ms);
    QueueAll(state.afterDelay, ++state.delays);
}

const char* SDL_GetError(void) {
    return fake::kErrorText;
}
