# The peer of the writing phase: the same transformation of an LD listing
# into GO.BAT, one comma-separated field at a time.
BEGIN {
  FS = ","
  ORS = "\r\n"
  print "@ECHO OFF"
  print "IF %1x==x GOTO --------"
  print "GOTO %1"
}
{
  sub(/\r$/, "")
  for (i = 1; i <= NF; i++) {
    item = $i
    gsub(/^[ \t]+|[ ]+$/, "", item)
    if (substr(item, 2, 1) != ":") continue
    count++
    if (item ~ /\(root\)$/) {
      print ":\\"
      print substr(item, 1, 2)
      print "CD \\"
    } else {
      if (index(item, "\\") == 0) {
        print item
      } else {
        label = item
        sub(/.*\\/, "", label)
        print ":" label
      }
      print substr(item, 1, 2)
      rest = substr(item, 3)
      if (index(rest, " ") > 0) rest = "\"" rest "\""
      print "CD " rest
    }
    print "GOTO END"
  }
}
END {
  print ":--------"
  print "ECHO."
  print "ECHO SYNTAX: GO directory"
  print "ECHO."
  print ":END"
}
