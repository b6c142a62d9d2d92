#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx on a small tree of its own: it marks each kind of source file
# with the right comment (after a #! line), leaves data files alone, reports
# what is missing in --check mode, and changes nothing when run again.
set -eu
spdx="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/corpus"
cd "$tree"
git init -q .
printf '#include <x>\n' > a.cpp
printf '#pragma once\n' > a.h
printf 'project(X)\n' > CMakeLists.txt
printf '#!/usr/bin/env bash\necho hi\n' > scripts/run
printf '#!/bin/sh\necho hi\n' > t.sh
printf 'print(1)\n' > p.py
printf 'raw bytes\n' > corpus/sample
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint x;\n' > done.cpp
chmod +x scripts/run

fail() { echo "spdx-script: $*"; exit 1; }
if python3 "$spdx" --check > listed; then fail "--check passed on unmarked files"; fi
[ "$(cat listed)" = "CMakeLists.txt
a.cpp
a.h
p.py
scripts/run
t.sh" ] || fail "--check listed: $(cat listed)"

python3 "$spdx" > /dev/null
[ "$(head -1 a.cpp)" = "// SPDX-License-Identifier: GPL-3.0-or-later" ] || fail "a.cpp: $(head -1 a.cpp)"
[ "$(sed -n 2p a.cpp)" = "#include <x>" ] || fail "a.cpp lost its first line"
[ "$(head -1 CMakeLists.txt)" = "# SPDX-License-Identifier: GPL-3.0-or-later" ] || fail "CMakeLists.txt"
[ "$(head -1 scripts/run)" = "#!/usr/bin/env bash" ] || fail "scripts/run lost its #! line"
[ "$(sed -n 2p scripts/run)" = "# SPDX-License-Identifier: GPL-3.0-or-later" ] || fail "scripts/run"
[ -x scripts/run ] || fail "scripts/run is no longer executable"
[ "$(cat corpus/sample)" = "raw bytes" ] || fail "a data file was changed"
[ "$(grep -c SPDX done.cpp)" = 1 ] || fail "a marked file was marked again"

cp -r . ../again-$$ && trap 'rm -rf "$tree" "../again-$$"' EXIT
python3 "$spdx" > /dev/null
python3 "$spdx" --check > /dev/null || fail "--check fails after marking"
diff -r -x .git . "../again-$$" > /dev/null || fail "a second run changed files"
echo "spdx-script: marks each kind of file once"
