# corpus-src.sh OUT [COPIES]: lays out the Go corpus (tests/tools/go-corpus: the packages
# scripts/go-corpus-packages names, which Debian installs under /usr/share/gocode/src) as
# module sources for go-modfetch-tool mkproxy: OUT/PATH@VERSION, one per repository, at
# the version of the Debian package that ships it ("1.8.0-1" gives v1.8.0). With COPIES > 1,
# each repository is also laid out as COPIES-1 further patch versions (benchmarks). Prints
# the number of module versions; exits 77 when the corpus is missing.
out=$1
copies=${2:-1}
debian=/usr/share/gocode/src
root=$out.corpus
rm -rf "$root"
sh "$(dirname "$0")/../../../tools/go-corpus" copy "$root"
[ -d "$root/github.com" ] || { echo "no Go corpus under $debian" >&2; exit 77; }
n=0
for d in "$root"/*/*/* "$root"/gopkg.in/*; do
  [ -d "$d" ] || continue
  path=${d#"$root"/}
  case $path in gopkg.in/*/*) continue ;; esac
  pkg=$(dpkg -S "$debian/$path" 2> /dev/null | head -n 1 | cut -d: -f1)
  ver=$(dpkg-query -W -f '${Version}' "$pkg" 2> /dev/null | sed -e 's/^[0-9]*://' -e 's/[-+~].*//')
  case $ver in [0-9]*.[0-9]*.[0-9]*) ;; *) ver=0.0.1 ;; esac
  major=${ver%%.*}
  minor=${ver#*.}
  minor=${minor%%.*}
  patch=${ver##*.}
  i=0
  while [ $i -lt "$copies" ]; do
    v="v$major.$minor.$((patch + i))"
    mkdir -p "$out/$path@$v"
    cp -R "$d"/. "$out/$path@$v"/
    n=$((n + 1))
    i=$((i + 1))
  done
done
rm -rf "$root"
echo "$n"
