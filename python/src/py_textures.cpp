// The solid textures over arrays of points, through the array library.
// Colours given as top-level arguments broadcast like the scalars; the
// colours held in key lists are fixed for the call.
#include "batch.h"
#include "bindings.h"

namespace kelrma_py {

namespace {

using namespace pybind11::literals;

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
    // A str is itself a Python sequence, so it is excluded by name: a lone "#rrggbb" would
    // otherwise be taken as a list of seven one-character colours and be refused with a misleading
    // count.
    if (!py::isinstance<py::sequence>(tiles) || py::isinstance<py::str>(tiles))
        throw py::type_error("tiles: expected a list of one to four colours");
    py::sequence seq = py::reinterpret_borrow<py::sequence>(tiles);
    if (seq.size() < 1 || seq.size() > 4)
        throw py::value_error("tiles: expected one to four colours, got " +
                              std::to_string(seq.size()));
    std::array<Text3DRGB, 4> tile{};
    // In these flags 0 marks a tile colour in use and -1 one that is off. The first starts as in
    // use, the others are switched on as colours arrive. For tiles = [red, None, blue] the flags
    // end as 0, -1, 0, -1, and the unused colours stay zero.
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
    // The positions in this array are relied on below: 0 and 1 are the coordinates, 2 to 7 the
    // float parameters and 8 the joint colour. The loops that start at 2 would miss or misread a
    // parameter inserted elsewhere.
    std::array<Operand, 9> ops{make_operand(u, "u", Kind::Float),
                               make_operand(v, "v", Kind::Float),
                               make_operand(tile_width, "tile_width", Kind::Float),
                               make_operand(tile_height, "tile_height", Kind::Float),
                               make_operand(joint_width, "joint_width", Kind::Float),
                               make_operand(joint_height, "joint_height", Kind::Float),
                               make_operand(row_offset, "row_offset", Kind::Float),
                               make_operand(filter_width, "filter_width", Kind::Float),
                               make_operand(joint_color, "joint_color", Kind::Colour)};
    // Holds what is fixed for the whole call, the tile colours and their flags. The sizes and the
    // joint colour are added either once below or per element on the slower road.
    kelrma::Chessboard board{};
    for (std::size_t i = 0; i < 4; ++i) {
        board.tiles[i] = rgb_of(tile[i]);
        board.enabled[i] = flag[i];
    }
    int const t = thread_count(threads);
    bool fixed = true;
    // Starts at 2 because u and v are expected to vary. A single varying size or joint colour is
    // enough to send the whole call down the per-element road.
    for (std::size_t i = 2; i < 9; ++i) fixed = fixed && uniform(ops[i]);
    if (fixed) {
        board.tile_width = read_float(first(ops[2]));
        board.tile_height = read_float(first(ops[3]));
        board.joint_width = read_float(first(ops[4]));
        board.joint_height = read_float(first(ops[5]));
        board.row_offset = read_float(first(ops[6]));
        board.filter_width = read_float(first(ops[7]));
        board.joint = first_rgb(ops[8]);
        // (u, v) are the points' x and y; z is never read.
        std::array<Operand, 3> uv{ops[0], ops[1], ops[1]};
        std::vector<Operand*> params;
        // The constant operands go along as parameters even though their values are already in
        // board. The pointers refer to ops, which outlives the map_points call.
        for (std::size_t i = 2; i < 9; ++i) params.push_back(&ops[i]);
        return map_points(uv, params, 3, t, [board](kelrma::Points const& p, float* o) {
            kelrma::chessboard(board, p, reinterpret_cast<kelrma::Rgb*>(o));
        });
    }
    // Taken out of ops so the lambda can read a joint colour from an element address alone; p[8]
    // points at the first channel and js leads to the next.
    ssize const js = ops[8].channel_stride;
    std::array<Operand*, 9> ptrs;
    for (std::size_t i = 0; i < 9; ++i) ptrs[i] = &ops[i];
    return map<float>(ptrs, 3, t, [board, js](std::array<char const*, 9> const& p, float* o) {
        // The captured board is const inside the lambda, so each element works on its own copy.
        // The copy brings the tiles and flags along and the varying fields are then overwritten,
        // with nothing shared between elements.
        kelrma::Chessboard b = board;
        float const uu = read_float(p[0]), vv = read_float(p[1]);
        b.tile_width = read_float(p[2]);
        b.tile_height = read_float(p[3]);
        b.joint_width = read_float(p[4]);
        b.joint_height = read_float(p[5]);
        b.row_offset = read_float(p[6]);
        b.filter_width = read_float(p[7]);
        b.joint = rgb_of(read_rgb(p[8], js));
        // vv is passed a second time to fill the z slot, as the batch road does with its third
        // operand. o has room for three floats, which the library writes as one Rgb.
        kelrma::chessboard(b, one_point(uu, vv, vv), reinterpret_cast<kelrma::Rgb*>(o));
    });
}

// The operands every fractal texture shares, in argument order.
struct FractalOps {
    // fractal_ops fills this struct by position, and all members have the same type, so reordering
    // them here without changing the braces there would swap operands without a compile error.
    Operand dimension, x, y, z, octaves, lacunarity, gain, feature_size;
};

FractalOps fractal_ops(py::handle dimension, py::handle x, py::handle y, py::handle z,
                       py::handle octaves, py::handle lacunarity, py::handle gain,
                       py::handle feature_size) {
    // The point is converted first and the braces below are evaluated from left to right, so when
    // several arguments are bad the error raised is the point's, then the dimension's, and so on.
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

// Tells whether the texture parameters are the same for the whole call. x, y and z are left out on
// purpose: they are the points of the batch and may vary freely.
bool uniform(FractalOps const& f) {
    return uniform(f.dimension) && uniform(f.octaves) && uniform(f.lacunarity) && uniform(f.gain) &&
           uniform(f.feature_size);
}

// Meaningful only after uniform(f) has returned true, since it reads the first element of each
// operand and applies it to all points. feature_size is not part of Fractal and is read separately
// by the callers.
kelrma::Fractal first_fractal(FractalOps const& f) {
    return {read_int(first(f.dimension)), read_float(first(f.octaves)),
            read_float(first(f.lacunarity)), read_float(first(f.gain))};
}

// Collects pointers to the five shared parameters plus those of the texture at hand; the
// coordinates are passed separately. The pointers refer into f and into the caller's locals, so
// both must outlive the map_points call. For marble the list has six entries.
std::vector<Operand*> params_of(FractalOps& f, std::initializer_list<Operand*> more) {
    std::vector<Operand*> out{&f.dimension, &f.octaves, &f.lacunarity, &f.gain, &f.feature_size};
    out.insert(out.end(), more);
    return out;
}

// A point of the per-point road: the coordinates as locals, for one_point.
struct Point {
    float x, y, z;
    // The Points is made from this object's members, so use it while the Point exists. In
    // point_at(p, 1).points() the temporary lasts until the end of the full expression, which
    // covers the texture call it is passed to.
    kelrma::Points points() const { return one_point(x, y, z); }
};

// i is the index of x in the operand list, with y and z directly after it. Marble and rock pass 1;
// the vein textures pass 2, because direction sits between the dimension and the point.
template <std::size_t N>
Point point_at(std::array<char const*, N> const& p, std::size_t i) {
    return {read_float(p[i]), read_float(p[i + 1]), read_float(p[i + 2])};
}

// d is the index of the dimension and o that of octaves, with lacunarity and gain required to
// follow it directly. Marble and rock use (0, 5), the vein textures (0, 7).
template <std::size_t N>
kelrma::Fractal fractal_at(std::array<char const*, N> const& p, std::size_t d, std::size_t o) {
    return {read_int(p[d]), read_float(p[o]), read_float(p[o + 1]), read_float(p[o + 2])};
}

// Treats three consecutive output floats as one Rgb. This depends on Rgb being laid out as three
// floats and on the callers asking for an output width of 3.
kelrma::Rgb* rgb_out(float* o) { return reinterpret_cast<kelrma::Rgb*>(o); }

// M is deduced from the destination array, and from is indexed without a check, so it must hold at
// least M keys. Positions are copied as they are, including the -1.0 that marks a key as off, so
// disabled keys stay disabled.
template <std::size_t M>
void copy_keys(std::vector<ColorCursor> const& from, kelrma::RampKey (&to)[M]) {
    for (std::size_t i = 0; i < M; ++i) to[i] = {rgb_of(from[i].color), from[i].position};
}

py::object marble(py::object dimension, py::object x, py::object y, py::object z,
                  py::object turbulence, py::object octaves, py::object lacunarity, py::object gain,
                  py::object feature_size, py::object keys, py::object threads) {
    // The keys are parsed before the other arguments and do not broadcast: one ramp, copied into
    // m, serves the whole call on both roads.
    std::vector<ColorCursor> const k = colour_keys(keys, "keys", 5);
    FractalOps f = fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size);
    Operand tu = make_operand(turbulence, "turbulence", Kind::Byte);
    kelrma::Marble m{};
    copy_keys(k, m.keys);
    int const t = thread_count(threads);
    // When no parameter varies, one Marble is filled once and the library is given batches of
    // points. Otherwise the second road rebuilds the varying fields for each element and passes
    // single points.
    if (uniform(f) && uniform(tu)) {
        m.fractal = first_fractal(f);
        // A Kind::Byte operand is read as one raw byte. Going through unsigned char keeps values
        // above 127 positive where plain char is signed; zero selects fbm and anything else
        // turbulence.
        m.turbulence = static_cast<unsigned char>(*first(tu));
        m.feature_size = read_float(first(f.feature_size));
        std::array<Operand, 3> xyz{f.x, f.y, f.z};
        return map_points(xyz, params_of(f, {&tu}), 3, t, [m](kelrma::Points const& p, float* o) {
            kelrma::marble(m, p, rgb_out(o));
        });
    }
    // Indices for the lambda: 0 dimension, 1 to 3 the point, 4 the turbulence byte, 5 to 7
    // octaves, lacunarity and gain, 8 feature_size. The readers in the lambda depend on this
    // order.
    return map<float>(std::array<Operand*, 9>{&f.dimension, &f.x, &f.y, &f.z, &tu, &f.octaves,
                                              &f.lacunarity, &f.gain, &f.feature_size},
                      3, t, [m](std::array<char const*, 9> const& p, float* o) {
                          // Copied from the capture so that the ramp keys come along, then the
                          // varying fields are replaced. Writing to m itself is not possible, as
                          // the capture is const.
                          kelrma::Marble one = m;
                          one.fractal = fractal_at(p, 0, 5);
                          one.turbulence = static_cast<unsigned char>(*p[4]);
                          one.feature_size = read_float(p[8]);
                          kelrma::marble(one, point_at(p, 1).points(), rgb_out(o));
                      });
}

py::object rock(py::object dimension, py::object x, py::object y, py::object z,
                py::object turbulence, py::object octaves, py::object lacunarity, py::object gain,
                py::object feature_size, py::object first_colour, py::object second_colour,
                py::object threads) {
    FractalOps f = fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size);
    Operand tu = make_operand(turbulence, "turbulence", Kind::Byte);
    Operand c1 = make_operand(first_colour, "first", Kind::Colour);
    Operand c2 = make_operand(second_colour, "second", Kind::Colour);
    int const t = thread_count(threads);
    // The two colours count as parameters here, so an array of colours for first or second takes
    // the per-element road even when all the scalars are constant.
    if (uniform(f) && uniform(tu) && uniform(c1) && uniform(c2)) {
        kelrma::Rock r{};
        r.fractal = first_fractal(f);
        r.turbulence = static_cast<unsigned char>(*first(tu));
        r.feature_size = read_float(first(f.feature_size));
        r.first = first_rgb(c1);
        r.second = first_rgb(c2);
        std::array<Operand, 3> xyz{f.x, f.y, f.z};
        return map_points(
            xyz, params_of(f, {&tu, &c1, &c2}), 3, t,
            [r](kelrma::Points const& p, float* o) { kelrma::rock(r, p, rgb_out(o)); });
    }
    // Both strides are captured because the two colours may be laid out differently, for example
    // one broadcast from a single colour and the other an array with an entry per point.
    ssize const s1 = c1.channel_stride, s2 = c2.channel_stride;
    return map<float>(std::array<Operand*, 11>{&f.dimension, &f.x, &f.y, &f.z, &tu, &f.octaves,
                                               &f.lacunarity, &f.gain, &f.feature_size, &c1, &c2},
                      3, t, [s1, s2](std::array<char const*, 11> const& p, float* o) {
                          // Built from nothing for each element: unlike marble, rock has no key
                          // list that is fixed for the call, so there is no prototype to copy.
                          kelrma::Rock r{};
                          r.fractal = fractal_at(p, 0, 5);
                          r.turbulence = static_cast<unsigned char>(*p[4]);
                          r.feature_size = read_float(p[8]);
                          r.first = rgb_of(read_rgb(p[9], s1));
                          r.second = rgb_of(read_rgb(p[10], s2));
                          kelrma::rock(r, point_at(p, 1).points(), rgb_out(o));
                      });
}

// The vein textures' shared operands, in argument order.
struct VeinOps {
    // The fractal operands are nested so that fractal_ops, first_fractal and params_of work for
    // the vein textures too. feature_size is therefore reached through f.
    FractalOps f;
    Operand direction, turbulence, warp;
};

VeinOps vein_ops(py::handle dimension, py::handle direction, py::handle x, py::handle y,
                 py::handle z, py::handle turbulence, py::handle warp, py::handle octaves,
                 py::handle lacunarity, py::handle gain, py::handle feature_size) {
    // turbulence is converted as an int here, while marble and rock convert it as a byte. The vein
    // docstring compares its low eight bits with 1, so 1 and 257 choose turbulence but 2 chooses
    // fbm, whereas marble takes 2 as turbulence.
    return {fractal_ops(dimension, x, y, z, octaves, lacunarity, gain, feature_size),
            make_operand(direction, "direction", Kind::Int),
            make_operand(turbulence, "turbulence", Kind::Int),
            make_operand(warp, "warp", Kind::Float)};
}

// The call on v.f goes to the FractalOps overload, the others to the one for a single operand. As
// there, the coordinates are not tested.
bool uniform(VeinOps const& v) {
    return uniform(v.f) && uniform(v.direction) && uniform(v.turbulence) && uniform(v.warp);
}

// T is either Veins or AlternateVeins, which share these field names. The keys, stripes and
// background are left alone, so the caller sets them itself. Call it only once uniform(v) is known
// to be true.
template <class T>
void first_veins(VeinOps const& v, T& out) {
    out.fractal = first_fractal(v.f);
    out.direction = read_int(first(v.direction));
    out.turbulence = read_int(first(v.turbulence));
    out.warp = read_float(first(v.warp));
    out.feature_size = read_float(first(v.f.feature_size));
}

// The per-point road's operand order: dimension, direction, x, y, z,
// turbulence, warp, octaves, lacunarity, gain, feature_size.
template <class T, std::size_t N>
void veins_at(std::array<char const*, N> const& p, T& out) {
    // N is 11 for vein_pattern and 12 for vein_alternate, whose extra entry is the background at
    // index 11. Indices 2 to 4, the point, are not read here; the callers fetch them with
    // point_at(p, 2).
    out.fractal = fractal_at(p, 0, 7);
    out.direction = read_int(p[1]);
    out.turbulence = read_int(p[5]);
    out.warp = read_float(p[6]);
    out.feature_size = read_float(p[10]);
}

py::object vein_pattern(py::object dimension, py::object direction, py::object x, py::object y,
                        py::object z, py::object turbulence, py::object warp, py::object octaves,
                        py::object lacunarity, py::object gain, py::object feature_size,
                        py::object keys, py::object threads) {
    std::vector<ColorCursor> const k = colour_keys(keys, "keys", 5);
    VeinOps v = vein_ops(dimension, direction, x, y, z, turbulence, warp, octaves, lacunarity, gain,
                         feature_size);
    kelrma::Veins veins{};
    // Done before the road is chosen, since both need the ramp: the batch road adds its constants
    // to this same object and the other copies it for each element.
    copy_keys(k, veins.keys);
    int const t = thread_count(threads);
    if (uniform(v)) {
        first_veins(v, veins);
        std::array<Operand, 3> xyz{v.f.x, v.f.y, v.f.z};
        return map_points(
            xyz, params_of(v.f, {&v.direction, &v.turbulence, &v.warp}), 3, t,
            [veins](kelrma::Points const& p, float* o) { kelrma::veins(veins, p, rgb_out(o)); });
    }
    // This order is the one veins_at expects. Direction at index 1 moves the point to 2 to 4, and
    // a change here has to be matched in veins_at and in the point_at index.
    return map<float>(std::array<Operand*, 11>{&v.f.dimension, &v.direction, &v.f.x, &v.f.y, &v.f.z,
                                               &v.turbulence, &v.warp, &v.f.octaves,
                                               &v.f.lacunarity, &v.f.gain, &v.f.feature_size},
                      3, t, [veins](std::array<char const*, 11> const& p, float* o) {
                          kelrma::Veins one = veins;
                          veins_at(p, one);
                          kelrma::veins(one, point_at(p, 2).points(), rgb_out(o));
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
    kelrma::AlternateVeins a{};
    // The second value of a pair is a half-width here, not a ramp position, although it travels in
    // the same position field. All four entries are read, so colour_keys has to pad a shorter
    // list; a padded entry has to carry the -1.0 that leaves a stripe out.
    for (std::size_t i = 0; i < 4; ++i) a.stripes[i] = {rgb_of(k[i].color), k[i].position};
    int const t = thread_count(threads);
    // background broadcasts while the stripes are fixed, so it is tested with the parameters. One
    // background per point is enough to leave the batch road.
    if (uniform(v) && uniform(bg)) {
        first_veins(v, a);
        a.background = first_rgb(bg);
        std::array<Operand, 3> xyz{v.f.x, v.f.y, v.f.z};
        return map_points(
            xyz, params_of(v.f, {&v.direction, &v.turbulence, &v.warp, &bg}), 3, t,
            [a](kelrma::Points const& p, float* o) { kelrma::alternate_veins(a, p, rgb_out(o)); });
    }
    ssize const bs = bg.channel_stride;
    return map<float>(std::array<Operand*, 12>{&v.f.dimension, &v.direction, &v.f.x, &v.f.y, &v.f.z,
                                               &v.turbulence, &v.warp, &v.f.octaves,
                                               &v.f.lacunarity, &v.f.gain, &v.f.feature_size, &bg},
                      3, t, [a, bs](std::array<char const*, 12> const& p, float* o) {
                          // The copy carries the four stripes. veins_at then sets the shared
                          // fields and the background is added separately, because veins_at does
                          // not know about index 11.
                          kelrma::AlternateVeins one = a;
                          veins_at(p, one);
                          one.background = rgb_of(read_rgb(p[11], bs));
                          kelrma::alternate_veins(one, point_at(p, 2).points(), rgb_out(o));
                      });
}

// The kelrma tool's defaults, texture by texture (as texture_image's).
py::list keys_of(std::initializer_list<std::pair<char const*, float>> keys) {
    // Builds the same (colour, position) list a Python caller would pass, so defaults go through
    // colour_keys like any other keys. It runs when the module is set up, and calls that omit the
    // argument share that one list.
    py::list out;
    for (auto const& k : keys) out.append(py::make_tuple(k.first, k.second));
    return out;
}

}  // namespace

void add_textures(py::module_& m) {
    // In the registrations below pybind11 pairs the argument names with the C++ parameters by
    // position, so both lists must keep the same order. "first" and "second" of rock, for
    // instance, bind to first_colour and second_colour.
    auto const kw = py::kw_only();
    auto const th = "threads"_a = py::none();
    auto const y = "y"_a = py::none();
    auto const z = "z"_a = py::none();

    // Worked example of the colour rule: with two colours, tile (0, 0) takes 2 mod 2 = 0 and its
    // neighbour (1, 0) takes 3 mod 2 = 1. With three colours, tile (2, 0) takes 4 mod 3 = 1.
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
    // At this default 1 / feature_size sits on the lower edge of fadeout, so the pattern comes
    // through at full strength. Smaller positive values start to fade it.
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
    // t blends the colours in linear light: a channel going from 0.2 to 0.6 is 0.4 at t = 0.5. A
    // feature_size of 0 makes t equal to 1, which gives second everywhere.
    m.def("rock", &rock, "dimension"_a, "x"_a, y, z, "turbulence"_a = 1, "octaves"_a = 8.0f,
          lacunarity, gain, feature_size, "first"_a = "#4a443d", "second"_a = "#b9b1a4", kw, th,
          (std::string("Rock: n as for marble, t = fadeout(n, 0, 1, feature_size), and each "
                       "channel is first + (second - first) * t in float, unclamped. first and "
                       "second are 3-sequences or arrays of shape (..., 3) and broadcast.") +
           kNoiseParams + kArrays)
              .c_str());
    // For instance n = 0.4, warp = 1 and d = 0.6 add up to 1, an odd value, so the point lies at
    // the centre of a vein. With warp = 0 the noise drops out and the veins are flat sheets across
    // the chosen axis.
    constexpr char const* kVeins =
        " The veins take d = |x|, |y| or |z| as direction says (0 x, 1 y, any other value z), "
        "n = turbulence(...) when the low eight bits of turbulence equal 1 and fbm(...) "
        "otherwise, and the phase (n * warp + d) * pi: the veins sit on the odd values of "
        "n * warp + d.";
    // At n * warp + d = 1.25 the triangle wave is 0.75. With the default feature_size that is also
    // the ramp position, between the default keys at 0.6 and 0.86, about 58 percent of the way to
    // the second.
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
    // With half-width 0.3 the first vein spans 0.7 to 1.3. At 0.85 the point is 0.15 from the
    // centre, so its weight before fadeout is (0.3 - 0.15) / 0.3 = 0.5.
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
