#!/usr/bin/perl
# Checks that the README, the changelog and docs/ name only what is in the
# tree, and lists what they name that isn't. Run by make test.
#
#   scripts/check-doc-paths.pl [FILE.md...]    default: README.md CHANGELOG.md docs/*.md
#
# A word of inline code, of a code block or of a link's target is a
# repository path when it
#   - starts with a top-level folder or file of the tree and a "/"
#     (src/game/host.h, scripts/, .ci/run): it must be there, as a file, a
#     folder or a file's stem (tools/check/pe_image for pe_image.cpp and .h);
#   - or ends in an extension the tree's code and scripts use (.cpp, .h,
#     .sh, .md, ...): a bare name (host_events.h) or an include's tail
#     (preview/options.h) must end a path of the tree.
# Not repository paths: the folders .gitignore leaves out (what builds and
# tools write: build/, dist/, demo/), paths on a player's machine (/tmp/...,
# ~/gta, C:\Games), and bare names of the kinds of file the game and the
# programs keep on a player's machine too (Lumora.ini, host-log.txt, sheet.png,
# gta_sa.exe, d3dx9_43.dll, Lumora.asi), even where the fuzz seeds hold a few.
# A word in capitals stands for any name (tests/check/fixtures/NAME.ini), as
# does "*". A link's target is read from the linking file's folder, and an
# anchor (#outlined-numbers) must be a heading of the file it points into.
# Every file of docs/ must be linked from the README (when no FILE is named).
use strict;
use warnings;

my $root = $0 =~ m{^(.*)/scripts/[^/]+$} ? $1 : '.';
chdir $root or die "check-doc-paths: can't enter $root: $!\n";

# Bare names of these kinds name players' and programs' files as often as ours.
my %player_file_kinds = map { $_ => 1 } qw(txt ini png bin asi exe dll);

my %output_folders = map { $_ => 1 } read_ignored_folders();
my ( @tree, %top_level, %extensions );
walk('.');

my @documents = @ARGV ? @ARGV : ( 'README.md', 'CHANGELOG.md', glob('docs/*.md') );
my %headings = map { $_ => [ headings_of($_) ] } grep { -f $_ } @documents;

my ( $failures, $checked ) = ( 0, 0 );
for my $document (@documents) {
    if ( !-f $document ) {
        report( $document, 0, $document, 'no such file' );
        next;
    }
    for my $named ( names_in($document) ) {
        my ( $line, $word, $is_link ) = @$named;
        my $problem = $is_link ? link_problem( $document, $word ) : path_problem($word);
        next if !defined $problem;
        $checked++ if $problem eq '';
        report( $document, $line, $word, $problem ) if $problem ne '';
    }
}
for my $doc ( @ARGV ? () : glob('docs/*.md') ) {
    my $linked = grep { $_->[2] && link_file( 'README.md', $_->[1] ) eq $doc } names_in('README.md');
    report( 'README.md', 0, $doc, 'is not linked from the README' ) if !$linked;
}

if ($failures) {
    print STDERR "FAIL: $failures name(s) in @documents are not in the tree\n";
    exit 1;
}
print "OK: the $checked repository paths and links of @documents are in the tree\n";

sub report {
    my ( $document, $line, $word, $problem ) = @_;
    print STDERR "$document:$line: $word: $problem\n";
    $failures++;
}

# The top-level folders .gitignore leaves out ("/build/").
sub read_ignored_folders {
    open my $in, '<', '.gitignore' or return;
    return map { m{^/?([^/*\s]+)/\s*$} ? $1 : () } <$in>;
}

# Every file and folder of the tree, outside .git and the output folders.
sub walk {
    my ($folder) = @_;
    opendir my $dir, $folder or die "check-doc-paths: can't read $folder: $!\n";
    for my $name ( sort grep { $_ ne '.' && $_ ne '..' } readdir $dir ) {
        my $path = $folder eq '.' ? $name : "$folder/$name";
        next if $folder eq '.' && ( $name eq '.git' || $output_folders{$name} );
        $top_level{$name} = 1 if $folder eq '.';
        if ( -d $path ) {
            push @tree, "$path/";
            walk($path);
        }
        else {
            push @tree, $path;
            $extensions{$1} = 1 if $name =~ /\.(\w+)$/ && !$player_file_kinds{$1};
        }
    }
}

# [line, word, is_link] for every word of inline code and code blocks, and
# every link target, in one Markdown file.
sub names_in {
    my ($document) = @_;
    my @lines = read_lines($document);
    my ( @names, @prose, $fence );
    for my $i ( 0 .. $#lines ) {
        my $line = $lines[$i];
        if ( $line =~ /^\s*(```|~~~)/ ) {
            $fence = $fence ? undef : $1;
            push @prose, '';
            next;
        }
        if ($fence) {
            push @names, map { [ $i + 1, $_, 0 ] } words($line);
            push @prose, '';
        }
        else {
            push @prose, $line;
        }
    }
    my $text = join "\n", @prose;
    while ( $text =~ /(`+)(.+?)\1/gs ) {
        my $line = line_at( $text, $-[0] );
        push @names, map { [ $line, $_, 0 ] } words($2);
    }
    ( my $without_code = $text ) =~ s/(`+).+?\1/ blanked($&) /gse;
    while ( $without_code =~ /\]\(([^)\s]+)(?:\s+"[^"]*")?\)/g ) {
        push @names, [ line_at( $without_code, $-[0] ), $1, 1 ];
    }
    return sort { $a->[0] <=> $b->[0] } @names;
}

sub read_lines {
    my ($file) = @_;
    open my $in, '<', $file or die "check-doc-paths: can't read $file: $!\n";
    chomp( my @lines = <$in> );
    return @lines;
}

sub line_at {
    my ( $text, $offset ) = @_;
    return 1 + ( () = substr( $text, 0, $offset ) =~ /\n/g );
}

# A text's words, without the punctuation of the sentence around them.
sub words {
    my ($text) = @_;
    my @words = split ' ', $text;
    s/^[("'<\[]+//, s/[)"'>\],;:.]+$// for @words;
    return grep { $_ ne '' } @words;
}

# The text with everything but its line ends blanked, to keep offsets.
sub blanked {
    my ($text) = @_;
    $text =~ s/[^\n]/ /g;
    return $text;
}

# undef when the word is no repository path, '' when it is there, else why not.
sub path_problem {
    my ($word) = @_;
    return undef if $word =~ m{^(?:[/~%\$\\]|[A-Za-z]:|\w+://|-)} || $word =~ /[\\=]/;
    $word =~ s{^\./}{};
    if ( $word =~ m{^([^/]+)/} ) {
        my $first = $1;
        return undef if $output_folders{$first};
        return in_tree_at_root($word) ? '' : 'no such file or folder in the tree' if $top_level{$first};
    }
    return undef if $word !~ /\.(\w+)$/ || !$extensions{$1};
    return ends_a_tree_path($word) ? '' : 'no file of that name in the tree';
}

sub in_tree_at_root {
    my ($word) = @_;
    my $pattern = pattern_of($word);
    return scalar grep { m{^$pattern(?:/|\.\w+)?$} } @tree;
}

sub ends_a_tree_path {
    my ($word) = @_;
    my $pattern = pattern_of($word);
    return scalar grep { m{(?:^|/)$pattern$} } @tree;
}

# The word as a regular expression: capitals and "*" match any name.
sub pattern_of {
    my ($word) = @_;
    my $exact = quotemeta $word;
    ( my $loose = $word ) =~ s/\b[A-Z][A-Z0-9_]{2,}\b/\0/g;
    $loose = join '[^/]*', map { quotemeta } split /\0|\*/, $loose, -1;
    return "(?:$exact|$loose)";
}

# A link: to another page or site (not checked), to a file of the tree, or
# to a heading.
sub link_problem {
    my ( $document, $target ) = @_;
    return undef if $target =~ m{^\w+:};
    my ( $file, $anchor ) = $target =~ /^([^#]*)(?:#(.*))?$/;
    my $linked = link_file( $document, $target );
    return 'no such file in the tree' if $file ne '' && !-e $linked;
    return '' if !defined $anchor;
    $headings{$linked} //= [ headings_of($linked) ] if $linked =~ /\.md$/;
    return '' if grep { $_ eq $anchor } @{ $headings{$linked} || [] };
    return "no heading #$anchor in $linked";
}

# The tree path a link leads to, read from the linking file's folder.
sub link_file {
    my ( $document, $target ) = @_;
    my ($file) = $target =~ /^([^#]*)/;
    return $document if $file eq '';
    my @parts = split m{/}, ( $document =~ m{^(.*)/} ? "$1/" : '' ) . $file;
    my @path;
    for (@parts) {
        next if $_ eq '.' || $_ eq '';
        $_ eq '..' ? pop @path : push @path, $_;
    }
    return join '/', @path;
}

# Anchors as GitHub makes them from headings: lower case, punctuation
# dropped, blanks as "-", and "-1", "-2" after repeated ones.
sub headings_of {
    my ($document) = @_;
    my ( %seen, @anchors, $fence );
    for ( read_lines($document) ) {
        $fence = !$fence if /^\s*(```|~~~)/;
        next if $fence || !/^#{1,6}\s+(.*?)\s*#*\s*$/;
        my $anchor = lc $1;
        $anchor =~ s/[^\w\- ]//g;
        $anchor =~ tr/ /-/;
        my $count = $seen{$anchor}++;
        push @anchors, $count ? "$anchor-$count" : $anchor;
    }
    return @anchors;
}
