#!/bin/sh
# Fails when a text of the game is missing from po/lumapip.pot (a text added without running
# scripts/extract-texts.sh) or when a catalog in po/ lacks a translation of one of them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"
sources=$(git ls-files '*.cpp' '*.h' 2>/dev/null | grep -v -E '^(tests|bench|fuzz|tools|server)/' | sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=translate --keyword=translatePlural:1,2 \
  --keyword=english --no-wrap --package-name=Lumapip --msgid-bugs-address=issues --output="$work/now.pot" $sources
# Both ways: every text of the sources is in the template, and the template holds no text the
# sources lost.
msgcmp --use-untranslated "$work/now.pot" po/lumapip.pot
msgcmp --use-untranslated po/lumapip.pot "$work/now.pot"
status=0
for po in po/*.po; do
  if ! msgcmp "$po" po/lumapip.pot; then
    echo "$po lacks translations: run scripts/extract-texts.sh and translate the new texts" >&2
    status=1
  fi
  if msgattrib --only-fuzzy --no-obsolete "$po" | grep -q '^msgid '; then
    echo "$po holds fuzzy (unchecked) translations" >&2
    status=1
  fi
done
exit $status
