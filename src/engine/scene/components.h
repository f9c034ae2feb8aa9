#pragma once
#include <cstdint>
#include <string>
#include "engine/core/math.h"
#include "engine/render/art.h"
#include "engine/services/audio.h"

namespace engine {

/// Draws a piece of art at its object's transform.
struct SpriteRenderer {
    ArtId sprite = 0;
    bool visible = true;
    int order = 0;            ///< higher draws later (on top)
    Color color{};            ///< the material's "_Color": rgb multiplies; alpha > 1 = white flash
    float grow = 0;           ///< visual only: extra scale per second of age (effects; GameObject::age)
    float fade = 0;           ///< visual only: alpha lost per second of age (effects)

    /// The material colour property by name; only "_Color" exists.
    void set_color(const char* property, Color c) { if (property[0] == '_') color = c; }
};

/// A sound emitter. Playing goes through the engine's audio service.
struct AudioSource {
    ClipId clip = 0;
    float volume = 1;
    bool loop = false;
    float pitch = 1;
    uint64_t key = 0;  ///< owner object's key, set when the object is created
    void play();
    void stop();
    void set_pitch(float p);
};

/// Text label drawn on the canvas.
struct TextLabel {
    std::string text;
    float size = 28;
    Color color{};
    int8_t align = 0;  ///< -1 left, 0 centre, 1 right
};

/// Image control on the canvas.
struct ImageControl {
    ArtId sprite = 0;
    Vec2 size{0, 0};  ///< canvas pixels; 0 = the art's own size
    Color color{};
};

/// Push button: a click calls a named operation of a behaviour.
struct Button {
    /// UI actions that press this button when it is the topmost one listening for them.
    enum Action : uint8_t { OnBack = 1, OnPause = 2 };
    Vec2 size{200, 80};        ///< hit area in canvas pixels, centred on the object
    uint64_t target = 0;       ///< key of the object whose behaviour is called (0 = own object)
    std::string behaviour;     ///< behaviour type name
    std::string operation;     ///< operation name
    bool pressed = false;      ///< the pointer went down on it and is still held
    bool interactable = true;
    uint8_t actions = 0;       ///< Action bits: "keys" in content
    bool focus = true;         ///< the focus ring can rest on it ("focus": false for catch-alls)
};

/// Horizontal bar with a value from 0 to 1.
struct Slider {
    Vec2 size{300, 24};
    float value = 1;
    Color back{0.1f, 0.1f, 0.15f, 0.8f};
    Color fill{0.3f, 0.9f, 0.5f, 1};
    ArtId back_art = 0, fill_art = 0;
};

}  // namespace engine
