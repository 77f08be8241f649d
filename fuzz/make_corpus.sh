#!/usr/bin/env bash
# Collects the seed corpus of the fuzz targets into OUT_DIR/<target>/ (outside the repository):
# the example demo, whole-block slices of the real demos beside the project (when present; those
# of the 666 and 999 demos also behind their first block, which names the protocol), the
# print texts of their obituaries, a few command lines, and every committed regression input.
#
# Usage: fuzz/make_corpus.sh OUT_DIR [--small]
#   --small  only a handful of seeds per target, for the short smoke run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="${1:?usage: make_corpus.sh OUT_DIR [--small]}"
small="${2:-}"
demos="$root/../shared/demos"
mkdir -p "$out"/{msgdump,morvane,command_line,classifier}

# Regression inputs seed their own target.
for target in msgdump morvane command_line classifier; do
  if [ -d "$here/regressions/$target" ]; then
    find "$here/regressions/$target" -type f ! -name '.*' -exec cp {} "$out/$target/" \;
  fi
done

for target in msgdump morvane; do
  cp "$root/examples/DUEL1.dem" "$out/$target/example_duel1"
done

# Slices of a real demo that keep whole blocks: its header line, then the blocks from a given one
# on, up to a size limit; and the print texts of its obituaries, one zero-ended text after another.
slice_demo() {
  perl -e '
    use strict;
    my ($path, $outdir, $name, $small) = @ARGV;
    open(my $fh, "<:raw", $path) or die "$path: $!";
    local $/; my $bytes = <$fh>; close $fh;
    my $headerEnd = index($bytes, "\n") + 1;
    my $header = substr($bytes, 0, $headerEnd);
    my @starts;
    for (my $at = $headerEnd; $at + 16 <= length($bytes);) {
      push @starts, $at;
      my $size = unpack("l<", substr($bytes, $at, 4));
      last if $size < 0;
      $at += 16 + $size;
    }
    sub write_seed {
      my ($file, $data) = @_;
      open(my $o, ">:raw", $file) or die "$file: $!";
      print $o $data;
      close $o;
    }
    # The header line and blocks from block index $first on, at most $limit bytes in all.
    sub blocks_from {
      my ($first, $limit) = @_;
      my $data = $header;
      for (my $i = $first; $i < @starts; ++$i) {
        my $end = $i + 1 < @starts ? $starts[$i + 1] : length($bytes);
        last if length($data) + $end - $starts[$i] > $limit;
        $data .= substr($bytes, $starts[$i], $end - $starts[$i]);
      }
      return $data;
    }
    my @limits = $small ? (4096) : (4096, 16384, 65536);
    for my $limit (@limits) {
      write_seed("$outdir/msgdump/${name}_head_$limit", blocks_from(0, $limit));
    }
    my @parts = $small ? () : (1, 2, 3);
    for my $quarter (@parts) {
      my $first = int(@starts * $quarter / 4);
      write_seed("$outdir/msgdump/${name}_quarter${quarter}", blocks_from($first, 16384));
    }
    # The first block (the level'"'"'s ServerInfo, which sets the protocol of what follows), then
    # blocks from the middle on: the layouts of 666 and 999 in the thick of a game.
    {
      my $end = @starts > 1 ? $starts[1] : length($bytes);
      my $level = substr($bytes, $starts[0], $end - $starts[0]);
      my $middle = blocks_from(int(@starts / 2), 16384);
      write_seed("$outdir/msgdump/${name}_level_middle",
                 $header . $level . substr($middle, length($header)));
    }
    # Blocks around obituaries, and the obituary texts for the classifier.
    my @texts;
    my $seeds = 0;
    for (my $i = 0; $i < @starts; ++$i) {
      my $end = $i + 1 < @starts ? $starts[$i + 1] : length($bytes);
      my $block = substr($bytes, $starts[$i], $end - $starts[$i]);
      while ($block =~ /\x08([^\x00]{1,255})\x00/g) { push @texts, $1; }
      my $obituary = $block =~ /( was | eats | rides | accepts | chewed on | died| suicides)/;
      if ($obituary && $seeds < ($small ? 1 : 8)) {
        my $first = $i > 2 ? $i - 2 : 0;
        write_seed("$outdir/morvane/${name}_obituary$seeds", blocks_from($first, 8192));
        ++$seeds;
      }
    }
    if (@texts) {
      my $chunk = $small ? 40 : 200;
      for (my $k = 0; $k * $chunk < @texts && $k < ($small ? 1 : 6); ++$k) {
        my $last = ($k + 1) * $chunk < @texts ? ($k + 1) * $chunk - 1 : $#texts;
        my @part = @texts[$k * $chunk .. $last];
        write_seed("$outdir/classifier/${name}_prints$k", join("\x00", @part));
      }
    }
  ' "$1" "$out" "$2" "$small"
}

if [ -d "$demos" ]; then
  for demo in "$demos"/*.dem; do
    [ -f "$demo" ] || continue
    name="$(basename "$demo" .dem)"
    case "$name" in
      dm_lqdm2_bots | vektar_demo1 | qs666_lqdm2 | qs999_lqdm2) ;;
      *) [ -n "$small" ] && continue ;;
    esac
    slice_demo "$demo" "$name"
  done
  # The analyzer also sees the dump tool's demo slices.
  cp "$out"/msgdump/*_head_4096 "$out/morvane/" 2>/dev/null || true
fi

# Obituary lines of every phrase, whole and split over prints, for the classifier; bytes 1 and 3
# open the clock and cutoff controls of the classifier target.
{
  printf 'A was ax-murdered by B\n\0A chewed on B'"'"'s boomstick\n\0'
  printf 'A\0 ate 2 loads of \0B\0'"'"'s buckshot\n\0A was nailed by B\n\0'
  printf 'A was gibbed by B'"'"'s rocket\n\0\001\001A accepts B'"'"'s shaft\n\0'
  printf 'A accepts B'"'"'s discharge\n\0Satan'"'"'s power deflects A'"'"'s telefrag\n\0'
  printf 'A was telefragged by B\n\0A burst into flames\n\0A died\n\0'
  printf '\003\002A eats B'"'"'s pineapple died\n'
} > "$out/classifier/phrases"
printf ' was nailed by \n\0A was nailed by A\n\0x\0\n\0\n' > "$out/classifier/edge_names"

# Command lines, parameters separated by zero bytes.
i=0
for line in 'demo' 'demo\0all' 'demo\0all\0-18\0-34' 'demo.dm2\0007\0008' 'demo\0b' \
            'demo\0B' 'demo\00036' 'demo\00065543' 'demo\0-0' 'demo.x.y' 'demo1\0/c120' \
            '-t30\0demo' 'demo\0/C$3C' 'demo\0/X5' 'a\0b' '/C60' 'demo\0/?' 'demo\0/C60\0/' \
            'demo\0/C-$7fffffff'; do
  printf -- "$line" > "$out/command_line/line$i"
  i=$((i + 1))
done
echo "seed corpus in $out: $(find "$out" -type f | wc -l) files"
