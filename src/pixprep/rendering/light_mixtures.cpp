#include "pixprep/rendering/light_mixtures.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pixprep/rendering/cheapest_mixture.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/rendering/mixable_light.hpp"

namespace pixprep {

namespace {

// A share this small is rounding's leftover, not a colour of the mixture: the linear programme
// can leave a grey mixed from greys with red and cyan at shares of 1e-12.
constexpr double leftover_share = 1e-6;

// Too small a share to show: a colour's under least_share. A grey's is kept down to a
// thousandth: it carries the lightness (1.5 % of white lightens a pale grey visibly), and a
// grey among greys is no speckle of colour.
bool too_small(int colour, double share) {
  const Rgb c = display_colours()[colour];
  return share > 1e-9 && share < (c.r == c.g && c.g == c.b ? 1e-3 : least_share);
}

// How far a display colour strays from a colour, as it would stand out among the others of
// its mixture: OKLab with chroma counted twice, as the nearest colour is chosen.
std::array<double, 16> strays(const OpponentLight& point) {
  static const std::array<Lab, 16> colours = [] {
    std::array<Lab, 16> table{};
    for (std::size_t i = 0; i < 16; ++i) table[i] = oklab(display_colours()[i]);
    return table;
  }();
  const Lab want = oklab(linear_rgb(point));
  std::array<double, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Lab& c = colours[i];
    const double dl = c.l - want.l, da = c.a - want.a, db = c.b - want.b;
    out[i] = dl * dl + 4 * (da * da + db * db);
  }
  return out;
}

// The cheapest mixture whose shares are all large enough to show: a colour whose share would
// be too small is left out and the rest of its colours mixed again, so that the light stays
// the point's (dropping the share alone would lose its light: 1.5 % of white darkens a pale
// grey visibly). Where they cannot mix the point, the small share stays, to be dropped later.
std::array<double, 16> showable_mixture(const OpponentLight& point) {
  const std::array<double, 16> cost = strays(point);
  std::uint16_t usable = 0xFFFF;
  std::optional<std::array<double, 16>> shares = cheapest_mixture(point, cost, usable);
  if (!shares) {
    // Only rounding can leave a point of the hull unmixable: then its nearest colour alone.
    std::array<double, 16> nearest{};
    int best = 0;
    for (int i = 1; i < 16; ++i) {
      const OpponentLight a = minus(display_opponent_light()[i], point),
                          b = minus(display_opponent_light()[best], point);
      if (dot(a, a) < dot(b, b)) best = i;
    }
    nearest[best] = 1;
    return nearest;
  }
  // Mixed again only from the colours the cheapest mixture had: others could mix the light
  // too, but not as near (a grey from red and cyan where light grey's share was too small).
  usable = 0;
  for (int i = 0; i < 16; ++i)
    if ((*shares)[i] > leftover_share) usable = static_cast<std::uint16_t>(usable | 1u << i);
  for (int round = 0; round < 4; ++round) {
    std::uint16_t small = 0;
    int smallest = -1;
    for (int i = 0; i < 16; ++i)
      if (too_small(i, (*shares)[i])) {
        small = static_cast<std::uint16_t>(small | 1u << i);
        if (smallest < 0 || (*shares)[i] < (*shares)[smallest]) smallest = i;
      }
    if (small == 0) break;
    // All the small ones out at once, or where the rest cannot mix the point, the smallest.
    std::optional<std::array<double, 16>> again =
        cheapest_mixture(point, cost, static_cast<std::uint16_t>(usable & ~small));
    auto without = static_cast<std::uint16_t>(usable & ~small);
    if (!again && (small & (small - 1)) != 0) {
      without = static_cast<std::uint16_t>(usable & ~(1u << smallest));
      again = cheapest_mixture(point, cost, without);
    }
    if (!again) break;
    usable = without;
    shares = again;
  }
  return *shares;
}

std::optional<std::uint8_t> display_index_of(Rgb colour) {
  for (std::uint8_t i = 0; i < 16; ++i)
    if (display_colours()[i] == colour) return i;
  return std::nullopt;
}

// The light of some shares, those too small to show left out where `drop_small` is set.
OpponentLight light_of(const std::array<double, 16>& shares, bool drop_small) {
  OpponentLight light{};
  double total = 0;
  for (int i = 0; i < 16; ++i) {
    if (shares[i] <= leftover_share || (drop_small && too_small(i, shares[i]))) continue;
    total += shares[i];
    for (int c = 0; c < 3; ++c) light[c] += shares[i] * display_opponent_light()[i][c];
  }
  for (double& v : light) v /= total > 0 ? total : 1;
  return light;
}

// Leaving out a share too small to show may change the colour by no more than this
// (CIEDE2000). A dark colour needs little light of its hue: a dark olive is black with a few
// per cent of dark grey, green and yellow, and without the green and yellow it is a grey, 14
// away. A faint tint left out costs less than this, and dots of colour in a pale grey would
// show more than it.
constexpr double most_lost_by_dropping = 3.0;

// The mixture of the shares that are large enough to show (all of them where leaving the
// small ones out would lose the colour), darkest colour first, so that an ordered start puts
// the lightest where its threshold is highest.
Mixture from_shares(const std::array<double, 16>& shares) {
  Mixture mixture;
  bool any_small = false;
  for (int i = 0; i < 16; ++i) any_small = any_small || too_small(i, shares[i]);
  const bool drop_small = any_small && ciede2000(cie_lab(linear_rgb(light_of(shares, true))),
                                                 cie_lab(linear_rgb(light_of(shares, false)))) <= most_lost_by_dropping;
  const auto too_small_here = [&](int i, double share) { return drop_small && too_small(i, share); };
  double kept = 0;
  for (int i = 0; i < 16; ++i)
    if (shares[i] > leftover_share && !too_small_here(i, shares[i])) kept += shares[i];
  const auto& lights = display_opponent_light();
  static const std::array<std::uint8_t, 16> darkest_first = [&] {
    std::array<std::uint8_t, 16> order{};
    for (std::uint8_t i = 0; i < 16; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint8_t x, std::uint8_t y) { return lights[x][0] < lights[y][0]; });
    return order;
  }();
  for (std::uint8_t i : darkest_first) {
    // A leftover would be a colour the pixel may take though the mixture has none of it.
    if (shares[i] <= leftover_share || too_small_here(i, shares[i]) || mixture.count == 4) continue;
    mixture.colours[mixture.count] = i;
    mixture.shares[mixture.count] = static_cast<float>(shares[i] / kept);
    ++mixture.count;
  }
  for (int k = 0; k < mixture.count; ++k)
    for (int c = 0; c < 3; ++c) mixture.light[c] += mixture.shares[k] * lights[mixture.colours[k]][c];
  return mixture;
}

Mixture single(std::uint8_t index) {
  std::array<double, 16> shares{};
  shares[index] = 1;
  return from_shares(shares);
}

// The shares of `colours` (a few, as a cheapest mixture left them) that mix `point` exactly,
// if they can: least squares on the light with the shares summing to 1, then checked.
std::optional<std::array<double, 16>> shares_among(const std::array<std::uint8_t, 4>& colours, int count,
                                                   const OpponentLight& point, double within = 1e-6) {
  const auto& p = display_opponent_light();
  std::array<double, 16> shares{};
  if (count == 0) return std::nullopt;
  const OpponentLight base = p[colours[0]];
  const int unknowns = count - 1;
  std::array<OpponentLight, 3> directions{};
  for (int k = 0; k < unknowns; ++k) directions[k] = minus(p[colours[k + 1]], base);
  const OpponentLight want = minus(point, base);
  // Normal equations, at most 3 x 3, by Gaussian elimination.
  std::array<std::array<double, 4>, 3> m{};
  for (int i = 0; i < unknowns; ++i) {
    for (int j = 0; j < unknowns; ++j) m[i][j] = dot(directions[i], directions[j]);
    m[i][3] = dot(directions[i], want);
  }
  for (int i = 0; i < unknowns; ++i) {
    int top = i;
    for (int r = i + 1; r < unknowns; ++r)
      if (std::abs(m[r][i]) > std::abs(m[top][i])) top = r;
    std::swap(m[i], m[top]);
    if (std::abs(m[i][i]) < 1e-12) return std::nullopt;
    for (int r = 0; r < unknowns; ++r)
      if (r != i) {
        const double f = m[r][i] / m[i][i];
        for (int j = i; j < 4; ++j) m[r][j] -= f * m[i][j];
      }
  }
  OpponentLight mixed = base;
  double first = 1;
  for (int k = 0; k < unknowns; ++k) {
    const double share = m[k][3] / m[k][k];
    if (share < -1e-9) return std::nullopt;
    shares[colours[k + 1]] = share;
    first -= share;
    for (int c = 0; c < 3; ++c) mixed[c] += share * directions[k][c];
  }
  if (first < -1e-9 || std::sqrt(dot(minus(mixed, point), minus(mixed, point))) > within) return std::nullopt;
  shares[colours[0]] = std::max(0.0, first);
  return shares;
}

// How far a light may stray for its L* to move by a tenth. A unit of lightness (116 Y) is
// about one of L* only near the middle: near black, where L* is 903.3 Y, it is nearly eight,
// and near white a third.
double within_a_tenth_of_l_star(const OpponentLight& point) {
  const double y = std::max(point[0] / 116, 0.0);
  const double l_star_per_unit = y < 216.0 / 24389 ? 24389.0 / 27 / 116 : std::cbrt(y) / (3 * y);
  return 0.1 / l_star_per_unit;
}

// The colours with a share in a cheapest mixture, however small (but not rounding's leftovers).
int colours_with_shares(const std::array<double, 16>& shares, std::array<std::uint8_t, 4>& colours) {
  int count = 0;
  for (std::uint8_t i = 0; i < 16 && count < 4; ++i)
    if (shares[i] > leftover_share) colours[count++] = i;
  return count;
}

}  // namespace

Mixture mixture_for(Rgb colour) {
  if (const auto index = display_index_of(colour)) return single(*index);
  const OpponentLight point = mixable_light(colour);
  return from_shares(showable_mixture(point));
}

namespace {

std::size_t slot_of(std::uint32_t key, std::size_t slots) {
  return static_cast<std::size_t>((key * 2654435761u) >> 8) & (slots - 1);
}

}  // namespace

std::uint32_t MixtureCache::number_of(Rgb colour) {
  const std::uint32_t key = (std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b) + 1;
  std::size_t slot = slot_of(key, keys_.size());
  while (keys_[slot] != 0) {
    if (keys_[slot] == key) return numbers_[slot];
    slot = (slot + 1) & (keys_.size() - 1);
  }
  keys_[slot] = key;
  numbers_[slot] = static_cast<std::uint32_t>(mixtures_.size());
  mixtures_.push_back(work_out(colour));
  if (mixtures_.size() * 2 > keys_.size()) grow();
  return static_cast<std::uint32_t>(mixtures_.size() - 1);
}

void MixtureCache::grow() {
  std::vector<std::uint32_t> keys(keys_.size() * 2), numbers(keys_.size() * 2);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) continue;
    std::size_t slot = slot_of(keys_[i], keys.size());
    while (keys[slot] != 0) slot = (slot + 1) & (keys.size() - 1);
    keys[slot] = keys_[i];
    numbers[slot] = numbers_[i];
  }
  keys_ = std::move(keys);
  numbers_ = std::move(numbers);
}

Mixture MixtureCache::work_out(Rgb colour) {
  if (const auto index = display_index_of(colour)) return single(*index);
  const OpponentLight point = mixable_light(colour);
  // The colours the first colour of this neighbourhood (the same 64 levels of each channel)
  // mixed from, if they mix this one too.
  const std::uint32_t key = std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
  const std::uint32_t near_key = key >> 2 & 0x3F3F3F;
  const auto near = near_.find(near_key);
  std::optional<std::array<double, 16>> shares;
  if (near != near_.end()) {
    shares = shares_among(near->second.colours, near->second.count, point);
    const auto any_too_small = [](const std::array<double, 16>& of) {
      for (int i = 0; i < 16; ++i)
        if (too_small(i, of[i])) return true;
      return false;
    };
    if (shares && any_too_small(*shares)) {
      // A colour too small a share to show: the others mix what they can of the light, by
      // least squares, if that comes within 0.1 L* of it.
      Near fewer;
      for (int k = 0; k < near->second.count; ++k)
        if (!too_small(near->second.colours[k], (*shares)[near->second.colours[k]]))
          fewer.colours[fewer.count++] = near->second.colours[k];
      shares = shares_among(fewer.colours, fewer.count, point, within_a_tenth_of_l_star(point));
      if (shares && any_too_small(*shares)) shares.reset();
    }
  }
  if (!shares) {
    shares = showable_mixture(point);
    if (near == near_.end()) {
      Near entry;
      entry.count = colours_with_shares(*shares, entry.colours);
      near_.emplace(near_key, entry);
    }
  }
  return from_shares(*shares);
}

}  // namespace pixprep
