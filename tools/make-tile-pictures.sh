#!/usr/bin/env bash
# Remakes one set of 32 tile pictures from the Fluent Emoji Flat icon set (MIT, see
# assets/Images/LICENSE.md): the animals, which the game's file store serves
# (assets/Images/1.png … 32.png), or the food or the objects, which ship with the game
# (assets/Images/food/, assets/Images/objects/).
#
# Each picture is one icon on a light rounded square. The icon carries a dark outline of
# its own silhouette, so two pictures differ by shape as well as by colour. The square's border
# is faint and the same on every picture, so it never looks like a clue.
#
# Needs npm (the network, for the icon package) and rsvg-convert (Debian librsvg2-bin); pngquant (Debian pngquant) shrinks the files
# when it can be had. Both are only needed here, not to build or play, so the script installs them itself
# when they are missing instead of the project's dependency script.
#
# Usage: tools/make-tile-pictures.sh [animals|food|objects] [output folder]
#        (default: animals, into assets/Images; food into assets/Images/food, and so on)
# The word lists below give the file numbers, and content/PictureSets.cpp names each picture
# in the same order: change both together.
set -euo pipefail

# The version is pinned so that a remake gives the same pictures; LICENSE.md names it, so
# update it there too when ICON_SET_VERSION picks another.
iconSetPackage="@iconify-json/fluent-emoji-flat"
iconSetVersion="${ICON_SET_VERSION:-1.2.6}"

# Animals, food and things only: the upstream licence leaves flags and a few other pictures
# out of its open licence. The order gives the file numbers; boards draw at random, so it
# means nothing else. Every set keeps shapes apart (no two round fruits of one colour).
animals=(
  elephant giraffe turtle octopus crab honeybee butterfly snail
  lady-beetle penguin owl flamingo parrot dolphin tropical-fish blowfish
  crocodile snake hedgehog rabbit unicorn camel pig rooster
  swan baby-chick sloth skunk t-rex spider peacock seal
)
food=(
  red-apple banana grapes watermelon strawberry cherries pineapple lemon
  pear carrot ear-of-corn broccoli hot-pepper avocado eggplant bread
  croissant cheese-wedge pizza hamburger hot-dog taco shortcake doughnut
  cookie lollipop ice-cream popcorn pretzel sushi coconut mushroom
)
objects=(
  umbrella key light-bulb alarm-clock scissors hammer guitar trumpet
  soccer-ball balloon kite teddy-bear crayon paintbrush backpack glasses
  crown lipstick pushpin rocket bicycle anchor magnet telescope
  camera telephone bell compass teapot envelope hourglass-done paperclip
)

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
setName="animals"
case "${1:-}" in
  animals | food | objects) setName="$1"; shift ;;
esac
case "$setName" in
  animals) icons=("${animals[@]}"); defaultOut="$repo/assets/Images" ;;
  food) icons=("${food[@]}"); defaultOut="$repo/assets/Images/food" ;;
  objects) icons=("${objects[@]}"); defaultOut="$repo/assets/Images/objects" ;;
esac
outDir="${1:-$defaultOut}"

pictureSize=290   # px, square
artSize=214       # px the icon's box takes, centred, leaving room for its outline
cornerRadius=40   # px of the square's corners
outlineWidth=1.0  # icon units (1/32 of the icon's box): about 7 px here, 2 px at 80 px
outlineColour="#26232e"
borderColour="#000000"
borderOpacity="0.14"
# Light tints, close in lightness, cycled over the pictures: enough variety to feel lively,
# too little for a tint to name the picture.
tints=("#fdf6e7" "#eaf5ec" "#e9f1fa" "#f5eefa" "#fdeee9" "#f1f4e4" "#e8f6f5" "#f8f0f3")


say() { echo "make-tile-pictures: $*" >&2; }

# Installs a Debian package for a missing command; returns non-zero when that cannot be done.
ensureCommand() {
  local tool="$1" package="$2"
  command -v "$tool" >/dev/null 2>&1 && return 0
  say "installing $package for $tool"
  local sudoCmd=()
  if [ "$(id -u)" -ne 0 ]; then sudoCmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudoCmd[@]}" apt-get update -qq &&
    "${sudoCmd[@]}" apt-get install -y -qq --no-install-recommends "$package" >/dev/null &&
    command -v "$tool" >/dev/null 2>&1
}

ensureCommand npm npm || { say "npm is needed and could not be installed"; exit 1; }
command -v node >/dev/null 2>&1 || ensureCommand node nodejs || { say "node is needed"; exit 1; }
ensureCommand rsvg-convert librsvg2-bin || { say "rsvg-convert could not be installed"; exit 1; }
shrink=1
ensureCommand pngquant pngquant || { shrink=0; say "pngquant could not be installed; pictures stay unshrunk"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

say "installing $iconSetPackage@$iconSetVersion"
npm install --prefix "$work/npm" --no-audit --no-fund --silent "$iconSetPackage@$iconSetVersion" >/dev/null ||
  { say "npm could not fetch $iconSetPackage@$iconSetVersion (is the npm registry reachable?)"; exit 1; }
iconsJson="$work/npm/node_modules/$iconSetPackage/icons.json"
[ -f "$iconsJson" ] || { say "$iconsJson is missing from the package"; exit 1; }

mkdir -p "$work/svg" "$work/png"

# Writes one SVG per icon. An unknown name stops the run: a set with a gap or a stand-in
# would deal wrong boards, so it is better to fix the list than to ship it.
ICONS_JSON="$iconsJson" SVG_DIR="$work/svg" PICTURE_SIZE="$pictureSize" ART_SIZE="$artSize" \
CORNER_RADIUS="$cornerRadius" OUTLINE_WIDTH="$outlineWidth" OUTLINE_COLOUR="$outlineColour" \
BORDER_COLOUR="$borderColour" BORDER_OPACITY="$borderOpacity" TINTS="${tints[*]}" \
node - "${icons[@]}" <<'NODE'
const fs = require('fs');
const path = require('path');
const env = process.env;
const set = JSON.parse(fs.readFileSync(env.ICONS_JSON, 'utf8'));
const names = process.argv.slice(2);
const tints = env.TINTS.split(' ');
const size = Number(env.PICTURE_SIZE);
const art = Number(env.ART_SIZE);
const radius = Number(env.CORNER_RADIUS);
const outline = Number(env.OUTLINE_WIDTH);

// Follows aliases to their icon; an alias may change the box and flip or turn the picture,
// which this set does not do for the icons chosen, so such an alias is refused instead of drawn wrong.
function resolve(name) {
  const seen = new Set();
  let current = name;
  while (!set.icons[current]) {
    const alias = (set.aliases || {})[current];
    if (!alias || seen.has(current)) return null;
    if (alias.hFlip || alias.vFlip || alias.rotate) return null;
    seen.add(current);
    current = alias.parent;
  }
  return set.icons[current];
}

let failed = false;
names.forEach((name, index) => {
  const icon = resolve(name);
  if (!icon) { console.error(`make-tile-pictures: no usable icon "${name}"`); failed = true; return; }
  const left = icon.left ?? set.left ?? 0;
  const top = icon.top ?? set.top ?? 0;
  const width = icon.width ?? set.width ?? 16;
  const height = icon.height ?? set.height ?? 16;
  const scale = art / Math.max(width, height);
  const x = (size - width * scale) / 2 - left * scale;
  const y = (size - height * scale) / 2 - top * scale;
  const border = 3;
  // The outline: the silhouette is blurred, then cut at a low level so that it grows by about
  // `outline` with round corners (a plain dilation gives square ones), and painted dark under the art.
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">
<defs>
<filter id="silhouette" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">
<feGaussianBlur in="SourceAlpha" stdDeviation="${(outline / 2).toFixed(3)}" result="soft"/>
<feComponentTransfer in="soft" result="grown"><feFuncA type="linear" slope="8" intercept="-0.4"/></feComponentTransfer>
<feMorphology in="SourceAlpha" operator="dilate" radius="${(outline / 2).toFixed(3)}" result="near"/>
<feComposite in="grown" in2="near" operator="arithmetic" k2="1" k3="1" result="shape"/>
<feFlood flood-color="${env.OUTLINE_COLOUR}"/>
<feComposite in2="shape" operator="in" result="ring"/>
<feMerge><feMergeNode in="ring"/><feMergeNode in="SourceGraphic"/></feMerge>
</filter>
</defs>
<rect x="${border / 2}" y="${border / 2}" width="${size - border}" height="${size - border}" rx="${radius}" ry="${radius}"
 fill="${tints[index % tints.length]}" stroke="${env.BORDER_COLOUR}" stroke-opacity="${env.BORDER_OPACITY}" stroke-width="${border}"/>
<g transform="translate(${x.toFixed(3)} ${y.toFixed(3)}) scale(${scale.toFixed(5)})">
<g filter="url(#silhouette)">${icon.body}</g>
</g>
</svg>
`;
  fs.writeFileSync(path.join(env.SVG_DIR, `${index + 1}.svg`), svg);
});
process.exit(failed ? 1 : 0);
NODE

for i in $(seq 1 "${#icons[@]}"); do
  rsvg-convert --format png --output "$work/png/$i.png" "$work/svg/$i.svg"
  if [ "$shrink" -eq 1 ]; then
    # Keeps the unshrunk file when pngquant cannot hold the quality asked for or gains nothing.
    if pngquant --force --skip-if-larger --quality 70-95 --speed 1 --strip \
      --output "$work/png/$i.q.png" "$work/png/$i.png" 2>/dev/null; then
      mv -f "$work/png/$i.q.png" "$work/png/$i.png"
    fi
  fi
done

# All pictures are made before any is replaced, so a failed run leaves the old set whole.
mkdir -p "$outDir"
for i in $(seq 1 "${#icons[@]}"); do
  cp "$work/png/$i.png" "$outDir/.$i.png.new"
  mv -f "$outDir/.$i.png.new" "$outDir/$i.png"
done
say "wrote the ${#icons[@]} pictures of the $setName to $outDir"
