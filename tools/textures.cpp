// The textures' parameters and defaults. Defaults are chosen to show each
// texture at its best in the default region; `kelrma texture NAME --help`
// lists them. Every texture is evaluated through the array interface
// (libkelrma), a row of points per call, with the classic exports' bits.
#include <kelrma/kelrma.h>

#include <stdexcept>
#include <vector>

#include "texture.h"

namespace kelrma_tool {

namespace {

// Options every fractal texture shares with Fbm and Turbulence.
struct Fractal {
    // Keep this field order: batch() and the textures below fill structs by position, so marble's
    // {3, 5.0f, 2.0f, 0.5f} means three dimensions and five octaves.
    int dimension = 3;
    float octaves = 6.0f;
    float lacunarity = 2.0f;
    float gain = 0.5f;

    // The parsed options land in the fields above, so the object must stay where it is from this
    // call until parsing ends.
    void add(CLI::App& app) {
        add_int(app, "-d,--dimension", dimension, "noise dimension: 1, 2 or 3", 1, 3);
        add_float(app, "--octaves", octaves, "octave count (fractional counts round up)", 0.0,
                  32.0);
        add_float(app, "--lacunarity", lacunarity, "frequency factor between octaves", 0.0, 16.0);
        add_float(app, "--gain", gain, "amplitude factor between octaves", 0.0, 2.0);
    }
    kelrma::Fractal batch() const { return {dimension, octaves, lacunarity, gain}; }
};

// Checks the text but leaves it as text: the texture's prepare() turns it into numbers with
// parse_colour.
CLI::Option* add_colour(CLI::App& app, std::string const& name, std::string& value,
                        std::string const& help) {
    return app.add_option(name, value, help + " (#rrggbb or linear r,g,b)")
        ->capture_default_str()
        ->check(colour_check());
}

// most must match the fixed array the keys are parsed into: five for a ramp, four for the
// alternating veins.
CLI::Option* add_keys(CLI::App& app, std::string const& name, std::vector<std::string>& keys,
                      std::string const& help, int most) {
    // Colours may be r,g,b: never split values at commas. Too many keys are
    // an error, not cut to the last ones.
    return show_list_default(app.add_option(name, keys, help), keys)
        ->expected(1, most)
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->delimiter('\0')
        ->check(key_check());
}

Text3DRGB grey(float v) { return {v, v, v}; }

kelrma::Rgb rgb(Text3DRGB c) { return {c.r, c.g, c.b}; }

// x, y and z are parallel arrays, so point i is (x[i], y[i], z[i]). The chessboard passes a null z
// because it has no depth.
kelrma::Points points(float const* x, float const* y, float const* z, std::size_t count) {
    return kelrma::separate(x, y, z, count);
}

// kelrma::Rgb is laid out as Text3DRGB, so the array interface writes the
// view's colours directly.
kelrma::Rgb* as_rgb(Text3DRGB* out) { return reinterpret_cast<kelrma::Rgb*>(out); }

// A texture over the array interface: eval is a row of one point.
class ArrayTexture : public Texture {
public:
    // The addresses of the three parameters serve as arrays of length one, so a single pixel and a
    // whole row take the same path. Each concrete texture must supply eval_points: Sampler's
    // default version loops over eval, and the two would call each other without end.
    Text3DRGB eval(float x, float y, float z) const override {
        Text3DRGB c;
        eval_points(&x, &y, &z, 1, &c);
        return c;
    }
};

// The noises give one value per point, shown as grey.
class GreyTexture : public ArrayTexture {
public:
    // The library writes one float per point, so the values go to a buffer first and are then
    // spread over r, g and b. The buffer belongs to the call, which keeps this const method free
    // of shared scratch state.
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        std::vector<float> values(count);
        eval_values(points(x, y, z, count), values.data());
        for (std::size_t i = 0; i < count; ++i) out[i] = grey(values[i]);
    }
    // A flat view shows these values as display levels. On the sphere, sphere_shade decodes them
    // to linear light first, since lighting is computed in linear values.
    Transfer transfer() const override { return Transfer::Display; }

protected:
    virtual void eval_values(kelrma::Points const& at, float* out) const = 0;
};

// The position goes through unchanged, so -1 still reaches the library as the mark for a key that
// is off.
kelrma::RampKey ramp_key(ColorCursor const& key) { return {rgb(key.color), key.position}; }

// ---------------------------------------------------------------------------

class ChessboardTexture : public ArrayTexture {
public:
    std::string name() const override { return "chessboard"; }
    std::string summary() const override {
        return "tiles of up to four colours with joints (Chessboard)";
    }
    void add_options(CLI::App& app) override {
        add_float(app, "--tile-width", tile_w_, "tile width, in tenths of a unit", 0.0, 1e4);
        add_float(app, "--tile-height", tile_h_, "tile height, in tenths of a unit", 0.0, 1e4);
        add_float(app, "--joint-width", joint_w_, "joint width, in tenths of a unit", 0.0, 1e4);
        add_float(app, "--joint-height", joint_h_, "joint height, in tenths of a unit", 0.0, 1e4);
        add_float(app, "--row-offset", row_offset_, "shift of odd rows, in tile periods", -1e4,
                  1e4);
        add_float(app, "--filter-width", filter_, "box filter width, in periods (0 = smooth edges)",
                  0.0, 0.5);
        add_colour(app, "--joint", joint_, "joint colour");
        // Not add_keys, because a tile is a bare colour without a position. The null delimiter
        // matters here too: splitting at commas would cut one r,g,b colour into three values.
        show_list_default(app.add_option("--tile", tiles_,
                                         "one to four tile colours, cycled along the diagonals "
                                         "(#rrggbb or r,g,b)"),
                          tiles_)
            ->expected(1, 4)
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
            ->delimiter('\0')
            ->check(colour_check());
    }
    // Must run after parsing and before eval_points, which takes its colours and flags from the
    // fields set here and not from the option strings.
    void prepare() override {
        // Tile plus joint is one period, and a period of 0 would leave nothing to repeat. The
        // negated test also catches NaN, for which a comparison with > is false. The defaults give
        // 0.9 + 0.1 = 1 tenth of a unit, so the default region of one unit shows ten periods each
        // way.
        if (!(tile_w_ + joint_w_ > 0.0f) || !(tile_h_ + joint_h_ > 0.0f))
            throw std::invalid_argument("tile plus joint size must be above 0 along both axes");
        if (tiles_.empty() || tiles_.size() > 4)
            throw std::invalid_argument("give one to four --tile colours");
        joint_rgb_ = parse_colour(joint_);
        // All four slots are written, used or not, so preparing again with fewer colours leaves no
        // old ones behind. With the two default colours the flags become 0, 0, -1, -1.
        for (std::size_t i = 0; i < 4; ++i) {
            tile_rgb_[i] = i < tiles_.size() ? parse_colour(tiles_[i]) : grey(0.0f);
            flag_[i] = i < tiles_.size() ? 0.0f : -1.0f;
        }
    }
    // The third array is unnamed because the pattern is the same at each depth.
    void eval_points(float const* x, float const* y, float const*, std::size_t count,
                     Text3DRGB* out) const override {
        // Filled by position, so the order must follow the fields of kelrma::Chessboard. The two
        // empty braces at the end are the tile colours and their flags, set in the loop below.
        kelrma::Chessboard board{tile_w_, tile_h_,         joint_w_, joint_h_, row_offset_,
                                 filter_, rgb(joint_rgb_), {},       {}};
        for (int i = 0; i < 4; ++i) {
            board.tiles[i] = rgb(tile_rgb_[i]);
            board.enabled[i] = flag_[i];
        }
        kelrma::chessboard(board, points(x, y, nullptr, count), as_rgb(out));
    }
    Region default_region() const override { return {0.0, 0.0, 1.0, 1.0}; }
    // On a sphere this makes sphere_point map the tiles by longitude and latitude rather than cut
    // through them as if they were solid.
    bool planar() const override { return true; }

private:
    float tile_w_ = 0.9f, tile_h_ = 0.9f, joint_w_ = 0.1f, joint_h_ = 0.1f;
    float row_offset_ = 0.0f, filter_ = 0.0f;
    std::string joint_ = "#16181c";
    std::vector<std::string> tiles_{"#ece6da", "#3b4352"};
    Text3DRGB joint_rgb_{}, tile_rgb_[4]{};
    float flag_[4]{};
};

// ---------------------------------------------------------------------------

class MarbleTexture : public ArrayTexture {
public:
    std::string name() const override { return "marble"; }
    std::string summary() const override {
        return "fractal noise through a five-key colour ramp (MarbleShader)";
    }
    void add_options(CLI::App& app) override {
        fractal_.add(app);
        // The limit of 255 matters because eval_points narrows the value to an unsigned char: 256
        // would become 0 and turn turbulence into fBm.
        add_int(app, "--turbulence", turbulence_, "non-zero: turbulence; 0: fBm", 0, 255);
        add_float(app, "--feature-size", feature_,
                  "feature size (5 or more: no fading; 0: ramp end)", -1e6, 1e6);
        add_keys(app, "--ramp", keys_,
                 "one to five ramp keys colour@position (position -1: key off)", 5);
    }
    // The keys are parsed once here, so that eval_points, called once per row, handles no strings.
    void prepare() override { parse_ramp(keys_, ramp_); }
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        kelrma::Marble marble;
        marble.fractal = fractal_.batch();
        marble.turbulence = static_cast<unsigned char>(turbulence_);
        marble.feature_size = feature_;
        for (int i = 0; i < 5; ++i) marble.keys[i] = ramp_key(ramp_[i]);
        kelrma::marble(marble, points(x, y, z, count), as_rgb(out));
    }
    Region default_region() const override { return {0.0, 0.0, 5.0, 5.0}; }
    float default_z() const override { return 0.3f; }

private:
    Fractal fractal_{3, 5.0f, 2.0f, 0.5f};
    int turbulence_ = 1;
    float feature_ = 5.0f;
    std::vector<std::string> keys_{"#2e333b@0", "#8a9099@0.1", "#cfcdc8@0.35", "#ecebe7@0.7",
                                   "#fdfcfa@1"};
    ColorCursor ramp_[5]{};
};

// ---------------------------------------------------------------------------

class RockTexture : public ArrayTexture {
public:
    std::string name() const override { return "rock"; }
    std::string summary() const override { return "fractal noise blending two colours (Rock)"; }
    void add_options(CLI::App& app) override {
        fractal_.add(app);
        add_int(app, "--turbulence", turbulence_, "non-zero: turbulence; 0: fBm", 0, 255);
        add_float(app, "--feature-size", feature_,
                  "feature size (5 or more: no fading; 0: second colour)", -1e6, 1e6);
        add_colour(app, "--first", first_, "colour at pattern value 0");
        add_colour(app, "--second", second_, "colour at pattern value 1");
    }
    void prepare() override {
        first_rgb_ = parse_colour(first_);
        second_rgb_ = parse_colour(second_);
    }
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        kelrma::Rock rock;
        rock.fractal = fractal_.batch();
        rock.turbulence = static_cast<unsigned char>(turbulence_);
        rock.feature_size = feature_;
        rock.first = rgb(first_rgb_);
        rock.second = rgb(second_rgb_);
        kelrma::rock(rock, points(x, y, z, count), as_rgb(out));
    }
    Region default_region() const override { return {0.0, 0.0, 6.0, 6.0}; }
    float default_z() const override { return 0.3f; }

private:
    Fractal fractal_{3, 8.0f, 2.0f, 0.5f};
    int turbulence_ = 1;
    float feature_ = 5.0f;
    std::string first_ = "#4a443d", second_ = "#b9b1a4";
    Text3DRGB first_rgb_{}, second_rgb_{};
};

// ---------------------------------------------------------------------------

// What the two vein textures share.
class VeinBase : public ArrayTexture {
public:
    // Not an override of add_options: each derived class calls this from its own add_options and
    // then adds its colour options.
    void add_vein_options(CLI::App& app) {
        fractal_.add(app);
        app.add_option("--direction", direction_,
                       "axis the veins repeat along: x, y, z (or the integer value)")
            ->capture_default_str()
            ->check(CLI::Validator(
                [](std::string& s) -> std::string {
                    if (s == "x" || s == "y" || s == "z") return "";
                    // std::stoi throws for text with no leading number and for values outside int;
                    // both end in the message below rather than escaping the validator.
                    try {
                        std::size_t used = 0;
                        (void)std::stoi(s, &used);
                        // std::stoi stops at the first character it can't use, so the whole length
                        // must be consumed: "2x" gives 2 with used at 1 of 2 characters, and is
                        // refused.
                        if (used == s.size()) return "";
                    } catch (std::exception const&) {
                    }
                    return "direction '" + s + "' is not x, y, z or an integer";
                },
                "AXIS"));
        // Unlike marble and rock, the full int is kept and passed on, as here the low byte
        // decides: 257 is 256 + 1, so its low byte is 1, while that of 256 is 0.
        app.add_option("--turbulence", turbulence_,
                       "turbulence when the low byte is 1 (1, 257, ...); otherwise fBm (0, 2, 256, "
                       "...)")
            ->capture_default_str()
            ->check(integer_check());
        add_float(app, "--warp", warp_, "how far the noise pushes the veins, in units", -1e4, 1e4);
        add_float(app, "--feature-size", feature_, "feature size (5 or more: no fading)", -1e6,
                  1e6);
    }
    // Call this from prepare(), or dir_ stays at KELDirectionX whatever was asked for. The last
    // branch relies on the validator of --direction: std::stoi throws on text that isn't a number.
    void prepare_direction() {
        if (direction_ == "x") dir_ = KELDirectionX;
        else if (direction_ == "y") dir_ = KELDirectionY;
        else if (direction_ == "z") dir_ = KELDirectionZ;
        else dir_ = static_cast<KELDirectionText3D>(std::stoi(direction_));
    }
    Region default_region() const override { return {0.0, 0.0, 6.0, 6.0}; }
    float default_z() const override { return 0.3f; }

protected:
    // Protected, not private, because a derived class may change a default, as veins-alternate
    // does with warp_.
    Fractal fractal_{3, 3.0f, 2.0f, 0.5f};
    std::string direction_ = "x";
    KELDirectionText3D dir_ = KELDirectionX;
    int turbulence_ = 0;
    float warp_ = 1.0f;
    float feature_ = 5.0f;
};

class VeinsTexture : public VeinBase {
public:
    std::string name() const override { return "veins"; }
    std::string summary() const override {
        return "warped parallel veins through a colour ramp (VeinPattern)";
    }
    void add_options(CLI::App& app) override {
        add_vein_options(app);
        add_keys(app, "--ramp", keys_,
                 "one to five ramp keys colour@position (position -1: key off)", 5);
    }
    void prepare() override {
        prepare_direction();
        parse_ramp(keys_, ramp_);
    }
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        kelrma::Veins veins;
        veins.fractal = fractal_.batch();
        veins.direction = int(dir_);
        veins.turbulence = turbulence_;
        veins.warp = warp_;
        veins.feature_size = feature_;
        for (int i = 0; i < 5; ++i) veins.keys[i] = ramp_key(ramp_[i]);
        kelrma::veins(veins, points(x, y, z, count), as_rgb(out));
    }

private:
    std::vector<std::string> keys_{"#efe7d8@0", "#e2d6c1@0.6", "#b38d62@0.86", "#6b452a@0.96",
                                   "#3d2716@1"};
    ColorCursor ramp_[5]{};
};

class VeinsAlternateTexture : public VeinBase {
public:
    // The base class's own initialiser has already set 1.0 when this body runs; a constructor's
    // initialiser list cannot set a base class member, hence the assignment.
    VeinsAlternateTexture() { warp_ = 0.8f; }
    // Four veins, one of each colour.
    Region default_region() const override { return {0.0, 0.0, 8.0, 8.0}; }
    std::string name() const override { return "veins-alternate"; }
    std::string summary() const override {
        return "veins in up to four alternating colours over a background "
               "(VeinAlternateColorPattern)";
    }
    void add_options(CLI::App& app) override {
        add_vein_options(app);
        add_colour(app, "--background", background_, "background colour");
        add_keys(app, "--vein", veins_,
                 "one to four vein colours colour@half-width (half-width -1: left out)", 4);
    }
    void prepare() override {
        prepare_direction();
        background_rgb_ = parse_colour(background_);
        if (veins_.empty() || veins_.size() > 4)
            throw std::invalid_argument("give one to four --vein keys");
        // A missing key gets half-width -1, the mark for a vein that is left out, so giving two
        // keys yields two colours and two slots that are off.
        for (std::size_t i = 0; i < 4; ++i)
            vein_[i] = i < veins_.size() ? parse_key(veins_[i]) : ColorCursor{grey(0.0f), -1.0f};
    }
    void eval_points(float const* x, float const* y, float const* z, std::size_t count,
                     Text3DRGB* out) const override {
        kelrma::AlternateVeins veins;
        veins.fractal = fractal_.batch();
        veins.direction = int(dir_);
        veins.turbulence = turbulence_;
        veins.warp = warp_;
        veins.feature_size = feature_;
        veins.background = rgb(background_rgb_);
        for (int i = 0; i < 4; ++i) veins.stripes[i] = {rgb(vein_[i].color), vein_[i].position};
        kelrma::alternate_veins(veins, points(x, y, z, count), as_rgb(out));
    }

private:
    std::string background_ = "#efe8da";
    std::vector<std::string> veins_{"#a8342a@0.3", "#2f5f9e@0.3", "#3a8a55@0.3", "#d19a22@0.3"};
    Text3DRGB background_rgb_{};
    ColorCursor vein_[4]{};
};

// ---------------------------------------------------------------------------

class NoiseTexture : public GreyTexture {
public:
    // One class serves two textures; the kind chosen at construction selects the name, the summary
    // and the library call.
    enum Kind {
        Value,
        Gradient
    };
    NoiseTexture(Kind kind) : kind_(kind) {}
    std::string name() const override { return kind_ == Value ? "vnoise" : "gnoise"; }
    std::string summary() const override {
        return kind_ == Value ? "value noise, normalised to about [0, 1] (NormalizeVNoise)"
                              : "gradient noise, normalised to about [0, 1] (NormalizeGNoise)";
    }
    void add_options(CLI::App& app) override {
        add_int(app, "-d,--dimension", dimension_, "noise dimension: 1, 2 or 3", 1, 3);
    }
    Region default_region() const override { return {0.0, 0.0, 8.0, 8.0}; }
    float default_z() const override { return 0.3f; }

private:
    // GreyTexture::eval_points calls this with a buffer of the right size. The dimension is read
    // straight from the option field, so this class needs no prepare() of its own.
    void eval_values(kelrma::Points const& at, float* out) const override {
        if (kind_ == Value) kelrma::normalize_vnoise(dimension_, at, out);
        else kelrma::normalize_gnoise(dimension_, at, out);
    }

    Kind kind_;
    int dimension_ = 3;
};

class FractalTexture : public GreyTexture {
public:
    enum Kind {
        Fbm_,
        Turbulence_
    };
    FractalTexture(Kind kind) : kind_(kind) {}
    std::string name() const override { return kind_ == Fbm_ ? "fbm" : "turbulence"; }
    std::string summary() const override {
        return kind_ == Fbm_ ? "fractional Brownian motion of gradient noise (Fbm)"
                             : "sum of absolute gradient noise octaves (Turbulence)";
    }
    void add_options(CLI::App& app) override { fractal_.add(app); }
    Region default_region() const override { return {0.0, 0.0, 4.0, 4.0}; }
    float default_z() const override { return 0.3f; }

private:
    void eval_values(kelrma::Points const& at, float* out) const override {
        if (kind_ == Fbm_) kelrma::fbm(fractal_.batch(), at, out);
        else kelrma::turbulence(fractal_.batch(), at, out);
    }

    Kind kind_;
    Fractal fractal_;
};

}  // namespace

// Each call builds a new set of textures at their default settings, owned by the caller; none is
// shared between calls. A texture must then get its options parsed and prepare() called before it
// is evaluated, since the parsed colours start as zeros. A new texture class becomes available by
// being added here.
std::vector<std::unique_ptr<Texture>> make_textures() {
    std::vector<std::unique_ptr<Texture>> all;
    all.push_back(std::make_unique<ChessboardTexture>());
    all.push_back(std::make_unique<MarbleTexture>());
    all.push_back(std::make_unique<RockTexture>());
    all.push_back(std::make_unique<VeinsTexture>());
    all.push_back(std::make_unique<VeinsAlternateTexture>());
    // The same class is added twice, told apart by name(): "vnoise" here and "gnoise" next.
    all.push_back(std::make_unique<NoiseTexture>(NoiseTexture::Value));
    all.push_back(std::make_unique<NoiseTexture>(NoiseTexture::Gradient));
    all.push_back(std::make_unique<FractalTexture>(FractalTexture::Fbm_));
    all.push_back(std::make_unique<FractalTexture>(FractalTexture::Turbulence_));
    return all;
}

}  // namespace kelrma_tool
