#!/usr/bin/perl
# Reads an NTX file with Perl's XBase::Index (Debian's libdbd-xbase-perl), as
# an outside reader for the interoperability tests.
#
#   ntx_outside_reader.pl FILE.NTX C|N
#
# Prints every entry in index order as "E <record> <key>": character keys in
# hexadecimal (the bytes the reader returns), numeric keys as %.17g.
use strict;
use warnings;
use XBase::Index;

my ($file, $type) = @ARGV;
my $index = XBase::Index->new($file, type => $type) or die XBase::Index->errstr() . "\n";
$index->prepare_select() or die $index->errstr() . "\n";
while (my ($key, $record) = $index->fetch()) {
  print 'E ', $record, ' ', ($type eq 'N' ? sprintf('%.17g', $key) : unpack('H*', $key)), "\n";
}
