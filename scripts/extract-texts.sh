#!/bin/sh
# Collects every English text of the game into po/lumapip.pot and brings each translation
# in po/ up to date with it (new texts appear untranslated, gone ones are kept as obsolete).
# A text is found where it is translated (translate, translatePlural) or marked (english).
set -eu
cd "$(dirname "$0")/.."
sources=$(git ls-files '*.cpp' '*.h' | grep -v -E '^(tests|bench|fuzz|tools|server)/' | sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=translate --keyword=translatePlural:1,2 \
  --keyword=english --add-comments=TRANSLATORS: --sort-by-file --no-wrap --package-name=Lumapip \
  --msgid-bugs-address=issues --output=po/lumapip.pot $sources
for po in po/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --no-wrap "$po" po/lumapip.pot
done
echo "po/lumapip.pot: $(grep -c '^msgid ' po/lumapip.pot) texts"
