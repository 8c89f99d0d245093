#!/bin/sh
# Prints one of the README's shell recipes as written there, its four
# spaces of indentation removed:
#   slurm  the Slurm batch script (from "#!/bin/sh" to its end)
#   join   the joining of the parts with its check (from "n=16 total=")
#   parallel  the GNU parallel command (from "seq -f %03g")
# Usage: tests/cluster/readme_scripts.sh README.md slurm|join|parallel
set -eu
readme=$1
case $2 in
slurm) first='^    #!/bin/sh$' ;;
join) first='^    n=[0-9]* total=[0-9]*$' ;;
parallel) first='^    seq -f %03g ' ;;
*) echo "unknown recipe $2" >&2; exit 2 ;;
esac
awk -v first="$first" '
    !found && $0 ~ first { found = 1 }
    found && /^    / { print substr($0, 5); next }
    found { exit }
    END { if (!found) exit 1 }
' "$readme"
