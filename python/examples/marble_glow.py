"""A marble slab with veins of light: textures and noise evaluated over whole
NumPy arrays, then the glow, written as a PNG with imageio.

    PYTHONPATH=build/ci/python python3 python/examples/marble_glow.py marble.png

kelrmashaders reads and writes no files; any image library will do. With
OpenImageIO instead of imageio:

    import OpenImageIO as oiio
    out = oiio.ImageOutput.create("marble.exr")
    out.open("marble.exr", oiio.ImageSpec(w, h, 4, "float"))
    out.write_image(image)
    out.close()
"""

import sys

import numpy as np

import kelrmashaders as k


def main(path, width=768, height=512):
    # Texture space: 6 x 4 units, y up, a slice at z = 0.3.
    x = np.linspace(0, 6, width, dtype=np.float32)[np.newaxis, :]
    y = np.linspace(4, 0, height, dtype=np.float32)[:, np.newaxis]
    z = np.float32(0.3)

    # Dark green stone with pale clouds.
    ramp = [((0.004, 0.01, 0.008), 0.0), ((0.01, 0.04, 0.03), 0.35), ((0.05, 0.12, 0.09), 0.55),
            ((0.25, 0.32, 0.28), 0.75), ((0.6, 0.62, 0.58), 1.0)]
    slab = k.marble(3, x, y, z, turbulence=0, octaves=6, lacunarity=2.0, gain=0.55,
                    feature_size=5.0, keys=ramp)

    # Thin veins, fed with noise whose warp varies across the slab: a
    # per-pixel argument, broadcast like any other.
    warp = 0.6 + 0.8 * k.normalize_gnoise(2, x * 0.3, y * 0.3, 0.0)
    veins = k.vein_alternate_color_pattern(3, 0, x, y, z, turbulence=1, warp=warp, octaves=4,
                                           lacunarity=2.0, gain=0.5, feature_size=5.0,
                                           background=(0, 0, 0),
                                           veins=[((3.0, 1.5, 0.35), 0.04), ((0.3, 1.6, 3.0), 0.03)])
    # Where a vein shows, it is light: above 1, so the glow picks it up.
    strength = veins.max(axis=-1, keepdims=True)
    lit = np.where(strength > 0, veins, slab)

    image = np.ones((height, width, 4), dtype=np.float32)
    image[..., :3] = lit
    k.glow(image, threshold=1.0, size=0.08, intensity=0.35, hue=35, saturation=0.5,
           ring_intensity=0.15, ray_length=0.8, ray_regularity=0.7, out=image, progress=True,
           alpha="over")

    rgba = k.srgb8(image)
    try:
        import imageio
    except ImportError:
        sys.exit("this example writes its PNG with imageio (Debian: python3-imageio)")
    imageio.imwrite(path, rgba)
    print(f"wrote {path}: {width} x {height}, values {image[..., :3].min():.3f} to "
          f"{image[..., :3].max():.3f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "marble_glow.png")
