# Each line of the table on standard input holds "[ARGS] ..."; runs volebind with ARGS and
# prints "[ARGS] STATUS" and what it wrote on standard error (standard output must stay empty).
sed -n 's/^REFUSE: \[\(.*\)\].*/\1/p' | while read -r args; do
  volebind $args > out 2> err
  status=$?
  [ -s out ] && echo "unexpected output for $args"
  echo "[$args] $status $(cat err)"
done
