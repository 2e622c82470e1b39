#!/bin/sh
# A text file of the Windows zip, with CR LF line ends:
#   windows-text.sh plain FILE OUT      the file as it is
#   windows-text.sh man PAGE OUT GROFF  a manual page laid out by groff
set -eu
case "$1" in
  plain) cat "$2" ;;
  man) "$4" -man -Tascii -P-cbou "$2" ;;
esac | sed 's/$/\r/' > "$3"
