# Runs a command with its standard error merged into its standard output, then prints its
# exit status as "status=N".
"$@" 2>&1
echo "status=$?"
