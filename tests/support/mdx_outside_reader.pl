#!/usr/bin/perl
# Reads one tag of an MDX file with Perl's XBase::Index (Debian's
# libdbd-xbase-perl), as an outside reader for the interoperability tests.
#
#   mdx_outside_reader.pl FILE.MDX TAG
#
# Prints every entry in the tag's order as "E <record> <key in hexadecimal>"
# (the raw key bytes the reader returns).
use strict;
use warnings;
use XBase::Index;

my ($file, $tag) = @ARGV;
my $index = XBase::Index->new($file, tag => $tag) or die XBase::Index->errstr() . "\n";
$index->prepare_select() or die $index->errstr() . "\n";
while (my ($key, $record) = $index->fetch()) {
  print 'E ', $record, ' ', unpack('H*', $key), "\n";
}
