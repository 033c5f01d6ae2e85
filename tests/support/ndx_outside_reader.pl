#!/usr/bin/perl
# Reads an NDX file with Perl's XBase::Index (Debian's libdbd-xbase-perl), as
# an outside reader for the interoperability tests.
#
#   ndx_outside_reader.pl FILE.NDX C|N [KEY ...]
#
# Prints every entry in index order as "E <record> <key>", then for each KEY
# the entry a search for it reaches as "F <record> <key>". Character keys are
# shown in hexadecimal (exact bytes), numeric keys as %.17g.
use strict;
use warnings;
use XBase::Index;

my ($file, $type, @keys) = @ARGV;
my $index = XBase::Index->new($file) or die XBase::Index->errstr() . "\n";

sub show {
  my ($key) = @_;
  return $type eq 'N' ? sprintf('%.17g', $key) : unpack('H*', $key);
}

$index->prepare_select() or die $index->errstr() . "\n";
while (my ($key, $record) = $index->fetch()) {
  print 'E ', $record, ' ', show($key), "\n";
}
for my $find (@keys) {
  $index->prepare_select_eq($type eq 'N' ? $find + 0 : $find) or die $index->errstr() . "\n";
  my ($key, $record) = $index->fetch();
  print defined $record ? ('F ', $record, ' ', show($key), "\n") : "F 0 -\n";
}
