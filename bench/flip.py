"""FLIP, the difference evaluator for alternating images (Andersson, Nilsson, Akenine-Moller,
Oskarsson, Astrom and Fairchild, "FLIP: A Difference Evaluator for Alternating Images", 2020),
for low-dynamic-range sRGB pictures, written here from the paper's equations.

  flip_map(reference, test, pixels_per_degree=67.0) -> per-pixel error in [0, 1]
  flip(reference, test, pixels_per_degree=67.0)     -> its mean

Pictures are numpy arrays of shape (height, width, 3) holding sRGB values in [0, 1]. The
colour pipeline filters both pictures in YCxCz with the contrast sensitivity of each channel,
takes them to CIE Lab with Hunt's adjustment and measures HyAB distances; the feature pipeline
compares edges and points found in the lightness; the two are combined as
colour ** (1 - feature).
"""
import math

import numpy as np

# Constants of the paper.
QC, PC, PT = 0.7, 0.4, 0.95  # colour: power, cut-off point, cut-off target
QF = 0.5  # feature power
FEATURE_WIDTH_DEGREES = 0.082
# Contrast sensitivity as sums of Gaussians: (a1, b1, a2, b2) for Y, Cx (red-green), Cz (blue-yellow).
CSF = ((1.0, 0.0047, 0.0, 1e-5), (1.0, 0.0053, 0.0, 1e-5), (34.1, 0.04, 13.5, 0.025))
WHITE = np.array([0.950428545, 1.0, 1.088900371])  # D65, as XYZ of linear RGB (1, 1, 1)

RGB_TO_XYZ = np.array([[0.4124564, 0.3575761, 0.1804375],
                       [0.2126729, 0.7151522, 0.0721750],
                       [0.0193339, 0.1191920, 0.9503041]])
XYZ_TO_RGB = np.linalg.inv(RGB_TO_XYZ)


def srgb_to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def linear_to_ycxcz(rgb):
    xyz = rgb @ RGB_TO_XYZ.T / WHITE
    y = 116 * xyz[..., 1] - 16
    cx = 500 * (xyz[..., 0] - xyz[..., 1])
    cz = 200 * (xyz[..., 1] - xyz[..., 2])
    return np.stack([y, cx, cz], axis=-1)


def ycxcz_to_linear(ycxcz):
    y = (ycxcz[..., 0] + 16) / 116
    x = ycxcz[..., 1] / 500 + y
    z = y - ycxcz[..., 2] / 200
    return (np.stack([x, y, z], axis=-1) * WHITE) @ XYZ_TO_RGB.T


def linear_to_lab(rgb):
    xyz = rgb @ RGB_TO_XYZ.T / WHITE
    delta = 6 / 29
    f = np.where(xyz > delta ** 3, np.cbrt(np.maximum(xyz, 0)), xyz / (3 * delta * delta) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=-1)


def convolve_axis(picture, kernel, axis):
    """Convolution along one axis, edges repeated."""
    radius = len(kernel) // 2
    pad = [(0, 0)] * picture.ndim
    pad[axis] = (radius, radius)
    padded = np.pad(picture, pad, mode="edge")
    out = np.zeros_like(picture)
    length = picture.shape[axis]
    for i, weight in enumerate(kernel):
        if weight != 0:
            out += weight * np.take(padded, range(i, i + length), axis=axis)
    return out


def separable(picture, across, down):
    return convolve_axis(convolve_axis(picture, across, 1), down, 0)


def csf_filtered(ycxcz, ppd):
    """Each channel convolved with its contrast sensitivity, as spatial Gaussians normalised to 1."""
    radius = int(math.ceil(3 * math.sqrt(max(max(c[1], c[3]) for c in CSF) / (2 * math.pi ** 2)) * ppd))
    x = np.arange(-radius, radius + 1) / ppd
    out = np.empty_like(ycxcz)
    for channel, (a1, b1, a2, b2) in enumerate(CSF):
        # a sqrt(pi / b) exp(-pi^2 (x^2 + y^2) / b) is separable: exp(-pi^2 x^2 / b) twice.
        parts = [(a * math.sqrt(math.pi / b), np.exp(-math.pi ** 2 * x * x / b)) for a, b in ((a1, b1), (a2, b2)) if a]
        total = sum(scale * g.sum() ** 2 for scale, g in parts)
        result = 0
        for scale, g in parts:
            result = result + scale / total * separable(ycxcz[..., channel], g, g)
        out[..., channel] = result
    return out


def hunt(lab):
    return np.stack([lab[..., 0], 0.01 * lab[..., 0] * lab[..., 1], 0.01 * lab[..., 0] * lab[..., 2]], axis=-1)


def hyab(a, b):
    return np.abs(a[..., 0] - b[..., 0]) + np.hypot(a[..., 1] - b[..., 1], a[..., 2] - b[..., 2])


def colour_difference(reference_linear, test_linear, ppd):
    seen = []
    for picture in (reference_linear, test_linear):
        filtered = ycxcz_to_linear(csf_filtered(linear_to_ycxcz(picture), ppd))
        seen.append(hunt(linear_to_lab(np.clip(filtered, 0, 1))))
    difference = hyab(seen[0], seen[1]) ** QC
    green, blue = (hunt(linear_to_lab(np.array(c, dtype=float))) for c in ((0, 1, 0), (0, 0, 1)))
    cmax = float(hyab(green, blue)) ** QC
    cut = PC * cmax
    return np.where(difference < cut, PT / cut * difference, PT + (difference - cut) / (cmax - cut) * (1 - PT))


def feature_kernels(ppd):
    sd = 0.5 * FEATURE_WIDTH_DEGREES * ppd
    radius = int(math.ceil(3 * sd))
    x = np.arange(-radius, radius + 1, dtype=float)
    g = np.exp(-x * x / (2 * sd * sd))

    def normalised(kernel):
        positive, negative = kernel[kernel > 0].sum(), -kernel[kernel < 0].sum()
        return np.where(kernel > 0, kernel / positive, kernel / negative)

    # The two-dimensional detectors are h(x) g(y); their positive and negative parts, each
    # summing to 1, are those of h with g summing to 1.
    return normalised(-x * g), normalised((x * x / (sd * sd) - 1) * g), g / g.sum()


def feature_difference(reference_linear, test_linear, ppd):
    edge, point, smooth = feature_kernels(ppd)
    found = []
    for picture in (reference_linear, test_linear):
        y = (linear_to_ycxcz(picture)[..., 0] + 16) / 116
        edges = np.hypot(separable(y, edge, smooth), separable(y, smooth, edge))
        points = np.hypot(separable(y, point, smooth), separable(y, smooth, point))
        found.append((edges, points))
    (edges_r, points_r), (edges_t, points_t) = found
    return (np.maximum(np.abs(edges_r - edges_t), np.abs(points_r - points_t)) / math.sqrt(2)) ** QF


def flip_map(reference, test, pixels_per_degree=67.0):
    reference_linear, test_linear = srgb_to_linear(reference), srgb_to_linear(test)
    colour = colour_difference(reference_linear, test_linear, pixels_per_degree)
    feature = feature_difference(reference_linear, test_linear, pixels_per_degree)
    return colour ** (1 - feature)


def flip(reference, test, pixels_per_degree=67.0):
    return float(flip_map(reference, test, pixels_per_degree).mean())
