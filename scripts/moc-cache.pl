#!/usr/bin/perl
# A cache for moc, as ccache is one for the compiler: moc's output and dependency file for the
# same moc, the same arguments and the same contents of every file moc read are taken from the
# cache instead of running moc again. No compiler cache serves the AUTOMOC steps, and in a fresh
# build folder they run moc on every header with Q_OBJECT (0.3-0.6 s each).
#
#   perl moc-cache.pl <moc> <source dir> <build dir> <moc arguments>
#
# Called by the moc wrapper that cmake/TvxHelpers.cmake writes (<build>/tvx_moc.sh). One process
# on a hit: a shell script's dozen helper programs cost as much as moc on a loaded machine.
#
# Key: this script's format, the moc executable's contents, the arguments (the source and build
# folders written as placeholders, so that two checkouts share entries) with where the build
# folder lies against the source folder (moc writes its #include of the header as a path relative
# to its output), and the header's contents. Under the key, a manifest lists every file moc read
# (its dependency file, written with --output-dep-file); an entry matches when each of those
# files has the same contents now (sha256), as ccache's direct mode matches its manifests.
# moc's messages are kept and repeated on a hit. A call the script does not understand (another
# option, a header outside the source and build folders, no dependency file) runs moc itself.
#
# Entries live beside ccache's (its cache_dir, so a new empty CCACHE_DIR starts without them) in
# tvx-moc/, or in TVX_MOC_CACHE_DIR; TVX_MOC_CACHE_DISABLE=1 runs moc every time. Entries not used
# for 30 days are removed now and then when an entry is stored.
use strict;
use warnings;
use Digest::SHA qw(sha256_hex);

my ($moc, $src, $bin, @args) = @ARGV;
die "usage: moc-cache.pl <moc> <source dir> <build dir> <moc arguments>\n" unless defined $bin;

sub run_moc { exec { $moc } $moc, @args or die "moc-cache: cannot run $moc: $!\n"; }

run_moc() if $ENV{TVX_MOC_CACHE_DISABLE};
my $dir = $ENV{TVX_MOC_CACHE_DIR} // '';
if ($dir eq '') {
  my $cc = $ENV{CCACHE_DIR} // '';
  if ($cc eq '') {
    # ccache's own answer covers its configuration files and its default folder.
    $cc = `ccache -k cache_dir 2>/dev/null` // '';
    chomp $cc;
  }
  run_moc() if $cc eq '';
  $dir = "$cc/tvx-moc";
}

# The arguments CMake's AUTOMOC passes: -D.. -I.. -U.. --include <file> --output-dep-file
# -o <file> <header>. Anything else (an option file, JSON output, another dependency file path)
# runs moc.
my ($out, $header, $depfile, $expect) = ('', '', 0, '');
for my $a (@args) {
  if ($expect ne '') {
    $out = $a if $expect eq 'o';
    $expect = '';
    next;
  }
  if ($a =~ /^-[DIU]./) { next; }
  elsif ($a eq '--include') { $expect = 'include'; }
  elsif ($a eq '-o') { $expect = 'o'; }
  elsif ($a eq '--output-dep-file') { $depfile = 1; }
  elsif ($a =~ /^-/) { run_moc(); }
  else { run_moc() if $header ne ''; $header = $a; }
}
run_moc() if $expect ne '' || $out eq '' || $header eq '' || !$depfile;
run_moc() if index("$src$bin", '@') >= 0 || $src eq '' || $bin eq '';
sub under { my ($path, $folder) = @_; return index($path, "$folder/") == 0; }
run_moc() unless (under($header, $bin) || under($header, $src)) && under($out, $bin) && -f $header;

# The build and source folders as placeholders (the longer first, in case one holds the other);
# a folder only as a whole: followed by "/" or at the end.
my @folders = length($bin) >= length($src) ? ([$bin, '@B@'], [$src, '@S@']) : ([$src, '@S@'], [$bin, '@B@']);
sub norm {
  my ($s) = @_;
  for my $f (@folders) {
    my ($from, $to) = @$f;
    $s =~ s/\Q$from\E(?=\/|$)/$to/gm;
  }
  return $s;
}
sub back {
  my ($s) = @_;
  $s =~ s/\@B\@/$bin/g;
  $s =~ s/\@S\@/$src/g;
  return $s;
}
sub slurp {
  my ($path) = @_;
  open(my $fh, '<:raw', $path) or return undef;
  local $/;
  my $data = <$fh>;
  return $data // '';
}
sub spew {
  my ($path, $data) = @_;
  my $tmp = "$path.tvx-moc.$$";
  open(my $fh, '>:raw', $tmp) or return 0;
  print $fh $data or return 0;
  close($fh) or return 0;
  return rename($tmp, $path);
}
sub file_sha { my $d = slurp($_[0]); return defined $d ? sha256_hex($d) : undef; }

# Where the build folder lies against the source folder, by name as moc sees it.
sub relative {
  my ($from, $to) = @_;
  my @f = grep { $_ ne '' && $_ ne '.' } split m{/}, $from;
  my @t = grep { $_ ne '' && $_ ne '.' } split m{/}, $to;
  while (@f && @t && $f[0] eq $t[0]) { shift @f; shift @t; }
  return join('/', ('..') x @f, @t) || '.';
}

my $moc_sha = file_sha($moc) // run_moc();
my $header_sha = file_sha($header) // run_moc();
my $key = sha256_hex(join("\n", 'tvx-moc-cache 1', $moc_sha, relative($bin, $src),
  (map { norm($_) } @args), $header_sha));
my $entry = "$dir/" . substr($key, 0, 2) . "/$key";

# The state of a manifest: its list and the contents of each file it names now; undef when one
# is missing.
sub state_of {
  my ($manifest) = @_;
  my $state = $manifest;
  for my $name (split /\n/, $manifest) {
    my $sha = file_sha(back($name)) // return undef;
    $state .= "\n$sha";
  }
  return sha256_hex($state);
}

if (opendir(my $dh, $entry)) {
  my @manifests = grep { /^m-[0-9a-f]{64}$/ } readdir($dh);
  closedir($dh);
  for my $m (@manifests) {
    my $manifest = slurp("$entry/$m") // next;
    my $state = state_of($manifest) // next;
    my $hit = "$entry/r-" . substr($m, 2) . "-$state";
    my $code = slurp("$hit/out") // next;
    my $dep = slurp("$hit/dep") // next;
    my $err = slurp("$hit/err") // next;
    spew($out, $code) && spew("$out.d", back($dep)) or run_moc();
    print STDERR $err;
    utime(undef, undef, $entry);
    exit 0;
  }
}

# A miss: run moc, keep what it wrote. (The modules only a miss needs are loaded here: they
# cost a hit more than the rest of it.)
require File::Path;
require File::Temp;
my $errfile = File::Temp->new();
my $started = time();
my $pid = fork() // run_moc();
if ($pid == 0) {
  open(STDERR, '>&', $errfile) or exit 127;
  exec { $moc } $moc, @args or exit 127;
}
waitpid($pid, 0);
my $status = $?;
my $err = slurp($errfile->filename) // '';
print STDERR $err;
exit(($status >> 8) || 1) if $status != 0;
# Only what this run wrote is stored (not an output left by an earlier run).
for my $written ($out, "$out.d") {
  my @st = stat($written);
  exit 0 unless @st && $st[9] >= $started - 1;
}

my $work;
eval {
  my $code = slurp($out) // die;
  my $dep = slurp("$out.d") // die;
  # "<output>: <file> \" then one file a line; a file name with a blank (written escaped) is
  # not cached, nor output that names this checkout's folders.
  die if $dep =~ /\@[BS]\@/ || index($code, $src) >= 0 || index($code, $bin) >= 0;
  my $list = $dep;
  $list =~ s/^[^:\n]*:[ \t]*//;
  my @files = grep { $_ ne '' } map { s/^\s+|\s*\\?\s*$//gr } split /\n/, $list;
  die if grep { /[\s\\]/ } @files;
  my $manifest = join("\n", map { norm($_) } @files);
  my $state = state_of($manifest) // die;
  my $mhash = sha256_hex($manifest);
  File::Path::make_path($entry);
  $work = File::Temp::tempdir("tmp.XXXXXX", DIR => $entry);
  spew("$work/out", $code) && spew("$work/dep", norm($dep)) && spew("$work/err", $err) or die;
  -f "$entry/m-$mhash" or spew("$entry/m-$mhash", $manifest) or die;
  # Another build may have stored the same entry meanwhile: keep the first.
  rename($work, "$entry/r-$mhash-$state") or File::Path::remove_tree($work);
  # Now and then, entries unused for 30 days go.
  if ($key =~ /^00/ && opendir(my $top, $dir)) {
    for my $sub (grep { /^[0-9a-f]{2}$/ } readdir($top)) {
      for my $old (glob("$dir/$sub/*")) {
        File::Path::remove_tree($old) if -d $old && -M $old > 30;
      }
    }
    closedir($top);
  }
  1;
} or do { File::Path::remove_tree($work) if defined $work && -d $work; };
exit 0;
