// The solid textures over arrays of points. Colours given as top-level
// arguments broadcast like the scalars; the colours held in key lists are
// fixed for the call.
#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;

inline void store(Text3DRGB c, float* o) {
    o[0] = c.r;
    o[1] = c.g;
    o[2] = c.b;
}

constexpr char const* kArrays =
    "\n\nThe point comes as x, y, z, or as x of shape (..., 3) with y and z left out (pass "
    "the later arguments by keyword then). Scalar arguments broadcast like NumPy ufuncs; the "
    "result is a float32 array of the broadcast shape with a trailing axis of 3. threads: "
    "None or 0 uses every core for large arrays, 1 runs on the calling thread; every element "
    "is the same bits either way. Colours are 3-sequences of linear r, g, b or \"#rrggbb\" "
    "strings (8-bit sRGB, decoded to linear light as the kelrma tool reads them). The "
    "defaults are the tool's for this texture.";

constexpr char const* kNoiseParams =
    " dimension, the point, octaves, lacunarity and gain are passed to fbm or turbulence "
    "unchanged. feature_size is the last argument of fadeout(value, 0, 1, feature_size): 0 "
    "gives 1 everywhere; above 0 and at most 5/3 gives 0; 5 or more, or negative, passes the "
    "pattern value through; in between it fades toward 0.";

py::object chessboard(py::object u, py::object v, py::object tile_width, py::object tile_height,
                      py::object joint_width, py::object joint_height, py::object row_offset,
                      py::object filter_width, py::object joint_color, py::object tiles,
                      py::object threads) {
    if (!py::isinstance<py::sequence>(tiles) || py::isinstance<py::str>(tiles))
        throw py::type_error("tiles: expected a list of one to four colours");
    py::sequence seq = py::reinterpret_borrow<py::sequence>(tiles);
    if (seq.size() < 1 || seq.size() > 4)
        throw py::value_error("tiles: expected one to four colours, got " +
                              std::to_string(seq.size()));
    std::array<Text3DRGB, 4> tile{};
    std::array<float, 4> flag{0.0f, -1.0f, -1.0f, -1.0f};
    for (std::size_t i = 0; i < seq.size(); ++i) {
        py::object c = seq[i];
        if (c.is_none()) {
            if (i == 0) throw py::value_error("tiles: the first tile colour is always used");
            continue;
        }
        tile[i] = colour_value(c, "tiles");
        flag[i] = 0.0f;
    }
    std::array<Operand, 9> ops{make_operand(u, "u", Kind::Float),
                               make_operand(v, "v", Kind::Float),
                               make_operand(tile_width, "tile_width", Kind::Float),
                               make_operand(tile_height, "tile_height", Kind::Float),
                               make_operand(joint_width, "joint_width", Kind::Float),
                               make_operand(joint_height, "joint_height", Kind::Float),
                               make_operand(row_offset, "row_offset", Kind::Float),
                               make_operand(filter_width, "filter_width", Kind::Float),
                               make_operand(joint_color, "joint_color", Kind::Colour)};
    ssize const js = ops[8].channel_stride;
    std::array<Operand*, 9> ptrs;
    for (std::size_t i = 0; i < 9; ++i) ptrs[i] = &ops[i];
    return map<float>(
        ptrs, 3, thread_count(threads),
        [tile, flag, js](std::array<char const*, 9> const& p, float* o) {
            float const uu = read_float(p[0]), vv = read_float(p[1]);
            float const tw = read_float(p[2]), thh = read_float(p[3]);
            float const jw = read_float(p[4]), jh = read_float(p[5]);
            float const ro = read_float(p[6]), fw = read_float(p[7]);
            store(Chessboard(uu, vv, tw, thh, jw, jh, ro, fw, read_rgb(p[8], js), tile[0], 0.0f,
                             tile[1], flag[1], tile[2], flag[2], tile[3], flag[3]),
                  o);
        });
}

// The operands every fractal texture shares, in argument order.
struct FractalOps {
    Operand dimension, x, y, z, octaves, lacunarity, gain, feature_size;
};

FractalOps fractal_ops(py::handle dimension, py::handle x, py::handle y, py::handle z,
                       py::handle octaves, py::handle lacunarity, py::handle gain,
                       py::handle feature_size) {
    std::array<Operand, 3> xyz = points(x, y, z);
    return {make_operand(dimension, "dimension", Kind::Int),
            xyz[0],
            xyz[1],
            xyz[2],
            make_operand(octaves, "octaves", Kind::Float),
            make_operand(lacunarity, "lacunarity", Kind::Float),
            make_operand(gain, "gain", Kind::Float),
            make_operand(feature_size, "feature_size", Kind::Float)};
}

py::object marble(py::object dimension, py::object x, py::object y, py::object z,
                  py::object turbulence, py::object octaves, py::object lacunarity, py::object gain,
                  py::object feature_size, py::object keys, py::object threads) {
    std::vector<ColorCursor> const k = colour_keys(keys, "keys", 5);
    FractalOps f = fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size);
    Operand tu = make_operand(turbulence, "turbulence", Kind::Byte);
    std::array<ColorCursor, 5> r{k[0], k[1], k[2], k[3], k[4]};
    return map<float>(
        std::array<Operand*, 9>{&f.dimension, &f.x, &f.y, &f.z, &tu, &f.octaves, &f.lacunarity,
                                &f.gain, &f.feature_size},
        3, thread_count(threads), [r](std::array<char const*, 9> const& p, float* o) {
            unsigned char const t = static_cast<unsigned char>(*p[4]);
            store(MarbleShader(read_int(p[0]), read_float(p[1]), read_float(p[2]), read_float(p[3]),
                               t, read_float(p[5]), read_float(p[6]), read_float(p[7]),
                               read_float(p[8]), r[0].color, r[0].position, r[1].color,
                               r[1].position, r[2].color, r[2].position, r[3].color, r[3].position,
                               r[4].color, r[4].position),
                  o);
        });
}

py::object rock(py::object dimension, py::object x, py::object y, py::object z,
                py::object turbulence, py::object octaves, py::object lacunarity, py::object gain,
                py::object feature_size, py::object first, py::object second, py::object threads) {
    FractalOps f = fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size);
    Operand tu = make_operand(turbulence, "turbulence", Kind::Byte);
    Operand c1 = make_operand(first, "first", Kind::Colour);
    Operand c2 = make_operand(second, "second", Kind::Colour);
    ssize const s1 = c1.channel_stride, s2 = c2.channel_stride;
    return map<float>(
        std::array<Operand*, 11>{&f.dimension, &f.x, &f.y, &f.z, &tu, &f.octaves, &f.lacunarity,
                                 &f.gain, &f.feature_size, &c1, &c2},
        3, thread_count(threads), [s1, s2](std::array<char const*, 11> const& p, float* o) {
            unsigned char const t = static_cast<unsigned char>(*p[4]);
            store(Rock(read_int(p[0]), read_float(p[1]), read_float(p[2]), read_float(p[3]), t,
                       read_float(p[5]), read_float(p[6]), read_float(p[7]), read_float(p[8]),
                       read_rgb(p[9], s1), read_rgb(p[10], s2)),
                  o);
        });
}

// The vein textures' shared operands, in argument order.
struct VeinOps {
    FractalOps f;
    Operand direction, turbulence, warp;
};

VeinOps vein_ops(py::handle dimension, py::handle direction, py::handle x, py::handle y,
                 py::handle z, py::handle turbulence, py::handle warp, py::handle octaves,
                 py::handle lacunarity, py::handle gain, py::handle feature_size) {
    return {fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size),
            make_operand(direction, "direction", Kind::Int),
            make_operand(turbulence, "turbulence", Kind::Int),
            make_operand(warp, "warp", Kind::Float)};
}

py::object vein_pattern(py::object dimension, py::object direction, py::object x, py::object y,
                        py::object z, py::object turbulence, py::object warp, py::object octaves,
                        py::object lacunarity, py::object gain, py::object feature_size,
                        py::object keys, py::object threads) {
    std::vector<ColorCursor> const k = colour_keys(keys, "keys", 5);
    VeinOps v = vein_ops(dimension, direction, x, y, z, turbulence, warp, octaves, lacunarity, gain,
                         feature_size);
    std::array<ColorCursor, 5> r{k[0], k[1], k[2], k[3], k[4]};
    return map<float>(
        std::array<Operand*, 11>{&v.f.dimension, &v.direction, &v.f.x, &v.f.y, &v.f.z,
                                 &v.turbulence, &v.warp, &v.f.octaves, &v.f.lacunarity, &v.f.gain,
                                 &v.f.feature_size},
        3, thread_count(threads), [r](std::array<char const*, 11> const& p, float* o) {
            store(VeinPattern(read_int(p[0]), static_cast<KELDirectionText3D>(read_int(p[1])),
                              read_float(p[2]), read_float(p[3]), read_float(p[4]), read_int(p[5]),
                              read_float(p[6]), read_float(p[7]), read_float(p[8]),
                              read_float(p[9]), read_float(p[10]), r[0].color, r[0].position,
                              r[1].color, r[1].position, r[2].color, r[2].position, r[3].color,
                              r[3].position, r[4].color, r[4].position),
                  o);
        });
}

py::object vein_alternate(py::object dimension, py::object direction, py::object x, py::object y,
                          py::object z, py::object turbulence, py::object warp, py::object octaves,
                          py::object lacunarity, py::object gain, py::object feature_size,
                          py::object background, py::object veins, py::object threads) {
    std::vector<ColorCursor> const k = colour_keys(veins, "veins", 4);
    VeinOps v = vein_ops(dimension, direction, x, y, z, turbulence, warp, octaves, lacunarity, gain,
                         feature_size);
    Operand bg = make_operand(background, "background", Kind::Colour);
    ssize const bs = bg.channel_stride;
    std::array<ColorCursor, 4> r{k[0], k[1], k[2], k[3]};
    return map<float>(
        std::array<Operand*, 12>{&v.f.dimension, &v.direction, &v.f.x, &v.f.y, &v.f.z,
                                 &v.turbulence, &v.warp, &v.f.octaves, &v.f.lacunarity, &v.f.gain,
                                 &v.f.feature_size, &bg},
        3, thread_count(threads), [r, bs](std::array<char const*, 12> const& p, float* o) {
            store(VeinAlternateColorPattern(
                      read_int(p[0]), static_cast<KELDirectionText3D>(read_int(p[1])),
                      read_float(p[2]), read_float(p[3]), read_float(p[4]), read_int(p[5]),
                      read_float(p[6]), read_float(p[7]), read_float(p[8]), read_float(p[9]),
                      read_float(p[10]), read_rgb(p[11], bs), 0.0f, r[0].color, r[0].position,
                      r[1].color, r[1].position, r[2].color, r[2].position, r[3].color,
                      r[3].position),
                  o);
        });
}

// The kelrma tool's defaults, texture by texture (as texture_image's).
py::list keys_of(std::initializer_list<std::pair<char const*, float>> keys) {
    py::list out;
    for (auto const& k : keys) out.append(py::make_tuple(k.first, k.second));
    return out;
}

}  // namespace

void add_textures(py::module_& m) {
    auto const kw = py::kw_only();
    auto const th = "threads"_a = py::none();
    auto const y = "y"_a = py::none();
    auto const z = "z"_a = py::none();

    m.def("chessboard", &chessboard, "u"_a, "v"_a, "tile_width"_a, "tile_height"_a, "joint_width"_a,
          "joint_height"_a, "row_offset"_a, "filter_width"_a, "joint_color"_a, "tiles"_a, kw, th,
          "Tiles of tile_width x tile_height with joints of joint_width x joint_height between "
          "them; sizes are in tenths of a unit of (u, v). Rows where V mod 2 lies strictly "
          "between 1 and 2 have row_offset (in periods) added. tiles: one to four colours (None "
          "for a tile left out after the first); with n colours the tile (iu, iv) takes colour "
          "(iu + iv + 2) mod n, so two colours make a chessboard. The result blends joint_color "
          "to the tile colour by the tile coverage: a smooth step over each half joint when "
          "filter_width is 0, the share of tile in a box of filter_width periods (limited to "
          "[0, 0.5]) otherwise. A zero period or a not-a-number coordinate, size or offset "
          "gives joint_color.\n\nScalar arguments and joint_color (a 3-sequence or an array of "
          "shape (..., 3)) broadcast like NumPy ufuncs; the result has a trailing axis of 3. "
          "threads: None or 0 uses every core for large arrays, 1 runs on the calling thread.");
    auto const lacunarity = "lacunarity"_a = 2.0f;
    auto const gain = "gain"_a = 0.5f;
    auto const feature_size = "feature_size"_a = 5.0f;
    m.def("marble", &marble, "dimension"_a, "x"_a, y, z, "turbulence"_a = 1, "octaves"_a = 5.0f,
          lacunarity, gain, feature_size,
          "keys"_a = keys_of({{"#2e333b", 0.0f},
                              {"#8a9099", 0.1f},
                              {"#cfcdc8", 0.35f},
                              {"#ecebe7", 0.7f},
                              {"#fdfcfa", 1.0f}}),
          kw, th,
          (std::string("Marble: n = turbulence(...) when the turbulence byte is non-zero, fbm(...) "
                       "when it is 0; t = fadeout(n, 0, 1, feature_size); the result is "
                       "compute_ramp_color(t, keys). keys: up to five (colour, position) pairs, "
                       "the missing ones off. turbulence is converted to a byte as a C cast "
                       "would (256 is 0).") +
           kNoiseParams + kArrays)
              .c_str());
    m.def("rock", &rock, "dimension"_a, "x"_a, y, z, "turbulence"_a = 1, "octaves"_a = 8.0f,
          lacunarity, gain, feature_size, "first"_a = "#4a443d", "second"_a = "#b9b1a4", kw, th,
          (std::string("Rock: n as for marble, t = fadeout(n, 0, 1, feature_size), and each "
                       "channel is first + (second - first) * t in float, unclamped. first and "
                       "second are 3-sequences or arrays of shape (..., 3) and broadcast.") +
           kNoiseParams + kArrays)
              .c_str());
    constexpr char const* kVeins =
        " The veins take d = |x|, |y| or |z| as direction says (0 x, 1 y, any other value z), "
        "n = turbulence(...) when the low eight bits of turbulence equal 1 and fbm(...) "
        "otherwise, and the phase (n * warp + d) * pi: the veins sit on the odd values of "
        "n * warp + d.";
    m.def("vein_pattern", &vein_pattern, "dimension"_a, "direction"_a, "x"_a, y, z,
          "turbulence"_a = 0, "warp"_a = 1.0f, "octaves"_a = 3.0f, lacunarity, gain, feature_size,
          "keys"_a = keys_of({{"#efe7d8", 0.0f},
                              {"#e2d6c1", 0.6f},
                              {"#b38d62", 0.86f},
                              {"#6b452a", 0.96f},
                              {"#3d2716", 1.0f}}),
          kw, th,
          (std::string("Parallel veins through a colour ramp: V is a triangle wave of the phase, "
                       "0 at even and 1 at odd values of n * warp + d; the result is "
                       "compute_ramp_color(fadeout(V, 0, 1, feature_size), keys). keys: up to "
                       "five (colour, position) pairs, the missing ones off.") +
           kVeins + kNoiseParams + kArrays)
              .c_str());
    m.def("vein_alternate_color_pattern", &vein_alternate, "dimension"_a, "direction"_a, "x"_a, y,
          z, "turbulence"_a = 0, "warp"_a = 0.8f, "octaves"_a = 3.0f, lacunarity, gain,
          feature_size, "background"_a = "#efe8da",
          "veins"_a =
              keys_of({{"#a8342a", 0.3f}, {"#2f5f9e", 0.3f}, {"#3a8a55", 0.3f}, {"#d19a22", 0.3f}}),
          kw, th,
          (std::string("Veins painted over background in up to four alternating colours. veins: "
                       "up to four (colour, half_width) pairs, the missing ones left out (as a "
                       "half-width of exactly -1.0 is). Each vein spans n * warp + d from "
                       "2k + 1 - w to 2k + 1 + w, with a weight rising linearly from its edges "
                       "to 1 at its centre, shaped by fadeout and mixed over background. A "
                       "half-width of 0 or below shows no vein, 1 fills the period. No vein "
                       "colour gives background everywhere; a not-a-number phase or half-width "
                       "gives black. background broadcasts like the scalars.") +
           kVeins + kNoiseParams + kArrays)
              .c_str());
}

}  // namespace kelrma_py
