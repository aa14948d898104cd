#!/usr/bin/perl
# What a user would write in perl instead of Velisk, for the generated people
# CSV (id,prenom,nom,email,telephone,ip,mac,note): the first names, last
# names and e-mails numbered through hashes; with --words FILE the words of
# FILE replaced by MOT_1, MOT_2, ... wherever they stand as whole words; with
# --global the numbered values found again in the other cells replaced by
# their numbers (read in a first pass, as Velisk collects them, and looked up
# token by token); with
# --detect e-mails, French phones, IBANs, social security numbers numbered and
# MAC and IP addresses given stable fake ones. Substitutions go in Velisk's
# order (words, global values, then the detections). It is the reference for
# time, not a model of Velisk's exact output.
#
#   perl replace.pl [--words FILE] [--global] [--detect] CSV >OUT
use strict;
use warnings;
use Digest::MD5 qw(md5);

my ($words_file, $global, $detect);
while (@ARGV && $ARGV[0] =~ /^--/) {
  my $o = shift @ARGV;
  if ($o eq '--words') { $words_file = shift @ARGV }
  elsif ($o eq '--global') { $global = 1 }
  elsif ($o eq '--detect') { $detect = 1 }
  else { die "unknown option $o\n" }
}
my $file = shift @ARGV or die "usage: $0 [--words FILE] [--global] [--detect] CSV\n";

my (%num, %next);
sub number {
  my ($prefix, $value) = @_;
  return $num{$prefix}{$value} //= $prefix . ++$next{$prefix};
}
my @rules = ([1, 'PRENOM_'], [2, 'NOM_'], [3, 'EMAIL_']);
my @free = (0, 4, 5, 6, 7);

my (%word, $word_re);
if (defined $words_file) {
  open my $w, '<:encoding(UTF-8)', $words_file or die "$words_file: $!\n";
  my $i = 0;
  while (my $line = <$w>) {
    chomp $line;
    next if $line eq '';
    ++$i;
    $word{$line} //= "MOT_$i";
  }
  my $alt = join '|', map { quotemeta } sort { length $b <=> length $a } keys %word;
  $word_re = qr/(?<!\w)($alt)(?!\w)/;
}

my (%global_value, $global_re);
if ($global) {
  open my $in, '<:encoding(UTF-8)', $file or die "$file: $!\n";
  <$in>;
  while (my $line = <$in>) {
    chomp $line;
    my @f = split /,/, $line, -1;
    for my $r (@rules) {
      my $v = $f[$r->[0]];
      next if !defined $v || $v eq '';
      my $rep = number($r->[1], $v);
      $global_value{$v} //= $rep if length $v >= 3;
    }
  }
  close $in;
  # One alternation of 200,000 values takes perl minutes to build: tokens
  # looked up in the hash do the same for values without spaces, as here.
  $global_re = qr/(?<![\w.@%+-])([\w.@%+-]{3,})(?![\w.@%+-])/;
}

my (%mac, %ip);
sub fake_mac {
  my ($m) = @_;
  return $mac{lc $m} //= do {
    my @b = unpack 'C6', md5("velisk-bench-mac:" . lc $m);
    $b[0] = ($b[0] | 2) & 0xFE;
    join ':', map { sprintf '%02x', $_ } @b;
  };
}
sub fake_ip {
  my ($a) = @_;
  return $ip{$a} //= join '.', 10, unpack 'C3', md5("velisk-bench-ip:$a");
}
my $email_re = qr/([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})/;
my $phone_re = qr/((?:\+33|0)[1-9](?:[ .-]?[0-9]{2}){4})/;
my $iban_re = qr/([A-Z]{2}[0-9]{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?)/;
my $nir_re = qr/([12][0-9]{2}(?:0[1-9]|1[0-2])(?:[0-9]{2}|2A|2B)[0-9]{6}(?:[0-9]{2})?)/;
my $mac_re = qr/((?:[0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2})/;
my $ip_re = qr/((?:[0-9]{1,3}\.){3}[0-9]{1,3})/;

open my $in, '<:encoding(UTF-8)', $file or die "$file: $!\n";
binmode STDOUT, ':encoding(UTF-8)';
my $header = <$in>;
print $header;
while (my $line = <$in>) {
  chomp $line;
  my @f = split /,/, $line, -1;
  for my $r (@rules) {
    my $v = $f[$r->[0]];
    $f[$r->[0]] = number($r->[1], $v) if defined $v && $v ne '';
  }
  for my $i (@free) {
    next if !defined $f[$i] || $f[$i] eq '';
    $f[$i] =~ s/$word_re/$word{$1}/g if $word_re;
    $f[$i] =~ s/$global_re/$global_value{$1} \/\/ $1/ge if $global_re;
    if ($detect) {
      $f[$i] =~ s/$email_re/number('EMAIL_', lc $1)/ge;
      $f[$i] =~ s/$phone_re/my $d = $1; $d =~ tr|0-9||cd; number('TEL_', $d)/ge;
      $f[$i] =~ s/$iban_re/my $d = $1; $d =~ tr| ||d; number('IBAN_', $d)/ge;
      $f[$i] =~ s/$nir_re/number('NIR_', $1)/ge;
      $f[$i] =~ s/$mac_re/fake_mac($1)/ge;
      $f[$i] =~ s/$ip_re/fake_ip($1)/ge;
    }
  }
  print join(',', @f), "\n";
}
