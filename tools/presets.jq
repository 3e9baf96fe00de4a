# What CMakePresets.json says of a preset once its inherits are resolved,
# as CMake resolves them: the preset's own value, or the first one found
# in the presets it inherits from, in their order.
#
#   jq -r -L tools 'include "presets"; native_workflows(.)' CMakePresets.json
def inherited($all; $kind; $name; $key):
	($all[$kind][] | select(.name == $name)) as $preset
	| $preset[$key] // ([$preset.inherits // [] | if type == "string" then [.] else . end
		| .[] | inherited($all; $kind; .; $key)] | map(select(. != null)) | first);

# The workflows that need no cross compiler, emulator or Wine: those whose
# configure preset has no toolchain file.
def native_workflows($all):
	$all.workflowPresets[] | select(inherited($all; "configurePresets"; .steps[0].name; "toolchainFile") == null) | .name;

# The workflows that make packages: those with a package step, which
# tools/release runs.
def package_workflows($all):
	$all.workflowPresets[] | select(any(.steps[]; .type == "package")) | .name;

# The folder the workflow $name builds in: its configure preset's
# binaryDir, ${presetName} put in; ${sourceDir} is the caller's to put in.
def binary_dir($all; $name):
	($all.workflowPresets[] | select(.name == $name) | .steps[0].name) as $configure
	| inherited($all; "configurePresets"; $configure; "binaryDir") | gsub("\\$\\{presetName\\}"; $configure);
