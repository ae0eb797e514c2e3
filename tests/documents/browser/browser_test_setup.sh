# Sourced by the tests that drive headless Chromium, with $modules set to the test's node modules folder: exits 77
# (skipped) when Chromium, Node.js 20 or the node modules are not there, and gives the test a work folder $work
# (removed at its end) that holds the program's settings and data, not the home folder of whoever runs it.
command -v chromium >/dev/null || { echo "chromium is not installed"; exit 77; }
command -v node >/dev/null || { echo "node is not installed"; exit 77; }
(($(node -p 'process.versions.node.split(".")[0]') >= 20)) || { echo "node is older than 20"; exit 77; }
[ -d "$modules/playwright-core" ] || { echo "playwright-core is not installed in $modules"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config XDG_RUNTIME_DIR=$work/run
