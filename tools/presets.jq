# What CMakePresets.json says of a preset once its inherits are resolved,
# as CMake resolves them: the preset's own value, or the first one found
# in the presets it inherits from, in their order.
#
#   jq -L tools 'include "presets"; inherited(.; "configurePresets"; NAME; "binaryDir")'
def inherited($all; $kind; $name; $key):
	($all[$kind][] | select(.name == $name)) as $preset
	| $preset[$key] // ([$preset.inherits // [] | if type == "string" then [.] else . end
		| .[] | inherited($all; $kind; .; $key)] | map(select(. != null)) | first);

# The configure preset that the workflow $name starts with.
def configure_preset_of($all; $name):
	$all.workflowPresets[] | select(.name == $name) | .steps[0].name;
