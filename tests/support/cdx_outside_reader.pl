#!/usr/bin/perl
# Reads one tag of a CDX file with Perl's XBase::Index (Debian's
# libdbd-xbase-perl), as an outside reader for the interoperability tests.
#
#   cdx_outside_reader.pl FILE.CDX TAG C|N
#
# Prints every entry in index order as "E <record> <key>": character keys in
# hexadecimal (the bytes the reader returns), numeric keys as %.17g.
use strict;
use warnings;
use XBase::Index;

my ($file, $tag, $type) = @ARGV;
my $index = XBase::Index->new($file, tag => $tag, type => $type) or die XBase::Index->errstr() . "\n";
$index->prepare_select() or die $index->errstr() . "\n";
while (my ($key, $record) = $index->fetch()) {
  print 'E ', $record, ' ', ($type eq 'N' ? sprintf('%.17g', $key) : unpack('H*', $key)), "\n";
}
