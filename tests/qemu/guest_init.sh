#!/bin/busybox sh
# /init of the guest system of the emulated-controller tests: a kernel,
# busybox, the drivers in /modules, the static trakkel, trakkel-rescue and
# guest_tool. It sets the machine up, runs the case's /case.sh and hands
# every result to the host on the second serial port, then ends the
# emulator through the debug-exit port.
/bin/busybox mkdir -p /proc /sys /dev /tmp /work /sbin /usr/bin /usr/sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
stty -F /dev/ttyS1 raw -echo
stty -F /dev/ttyS2 raw -echo
RESULTS=/dev/ttyS1

# emit NAME FILE: one result for the host, "@@NAME LENGTH\n", the bytes, "\n".
emit() {
  printf '@@%s %s\n' "$1" "$(wc -c < "$2")" > $RESULTS
  cat "$2" > $RESULTS
  printf '\n' > $RESULTS
}

# note NAME TEXT...: a result given as text.
note() {
  name=$1
  shift
  printf '%s' "$*" > /tmp/note
  emit "$name" /tmp/note
}

# run NAME INPUT ARGS...: runs trakkel in /work with standard input from
# INPUT; NAME.out, NAME.err and NAME.status are its results.
run() {
  name=$1
  input=$2
  shift 2
  (cd /work && /trakkel "$@" < "$input" > /tmp/$name.out 2> /tmp/$name.err)
  echo $? > /tmp/$name.status
  emit $name.out /tmp/$name.out
  emit $name.err /tmp/$name.err
  emit $name.status /tmp/$name.status
}

# rescue NAME INPUT ARGS...: the same for trakkel-rescue.
rescue() {
  name=$1
  input=$2
  shift 2
  (cd /work && /trakkel-rescue "$@" < "$input" > /tmp/$name.out 2> /tmp/$name.err)
  echo $? > /tmp/$name.status
  emit $name.out /tmp/$name.out
  emit $name.err /tmp/$name.err
  emit $name.status /tmp/$name.status
}

# digest NAME FILE: the SHA-256 of FILE, or "missing".
digest() {
  if [ -f "$2" ]; then
    sha256sum "$2" | cut -d ' ' -f 1 > /tmp/digest
  else
    echo missing > /tmp/digest
  fi
  emit "$1" /tmp/digest
}

# params NAME DEVICE: the floppy driver's parameters for the drive.
params() {
  /guest_tool params "$2" > /tmp/params 2>&1
  emit "$1" /tmp/params
}

# mark: a marker in the emulator's trace of the floppy controller.
mark() {
  /guest_tool mark
}

# monitor COMMAND...: a command for the emulator's monitor, for a case that
# has it on the third serial port. The line feed before it ends whatever
# the monitor's line holds (its greeting, echoed before stty took effect).
monitor() {
  printf '\n%s\n' "$*" > /dev/ttyS2
}

# monitor_shows TEXT COMMAND...: runs the monitor command and waits until
# the monitor's answer shows TEXT (at most 60 s).
monitor_shows() {
  text=$1
  shift
  monitor "$@"
  timeout 60 grep -q -F -m 1 -- "$text" < /dev/ttyS2
}

# usb_disk SECTORS READONLY: the USB disk of that many 512-byte sectors
# and that read-only flag, once the USB bus has shown it.
usb_disk() {
  tries=0
  while [ $tries -lt 100 ]; do
    for block in /sys/block/sd*; do
      [ -e "$block/size" ] || continue
      if [ "$(cat $block/size)" = "$1" ] && [ "$(cat $block/ro)" = "$2" ]; then
        echo /dev/${block##*/}
        return 0
      fi
    done
    sleep 0.2
    tries=$((tries + 1))
  done
  echo /dev/no-such-usb-disk
}

for module in /modules/*.ko; do
  [ -e "$module" ] && insmod "$module"
done
echo > /work/return.txt

. /case.sh

note end done
/guest_tool exit 0
