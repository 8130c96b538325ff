# Smoke run of the generator: a small file is reproducible from its seed, and a double-keyed
# New York file and a Cambridge file load, verify and count in the console tabulator, and the
# floor reads the New York file.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/nyc ${WORK}/cambridge)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${GENERATOR} --ballots 300 --preset nyc --seed 7 --out ${WORK}/nyc/election.in)
run(${GENERATOR} --ballots 300 --preset nyc --seed 7 --out ${WORK}/nyc/again.in)
file(SHA256 ${WORK}/nyc/election.in first)
file(SHA256 ${WORK}/nyc/again.in second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the same seed gave two different files")
endif()

# The floor reads every ballot line of both keyings and knows every first choice.
run(${FLOOR} ${WORK}/nyc/election.in)
if(NOT out MATCHES "^600 ballot lines, 0 without a known first choice\n")
  message(FATAL_ERROR "the floor misread the New York file:\n${out}")
endif()
run(${CONSOLE} ${WORK}/nyc/election.in)
file(READ ${WORK}/nyc/loadrep.out report)
if(NOT report MATCHES "Ballot Verification Successful")
  message(FATAL_ERROR "the double keying did not verify:\n${report}")
endif()
if(NOT out MATCHES "Election tally successful")
  message(FATAL_ERROR "the New York file did not count:\n${out}")
endif()

run(${GENERATOR} --ballots 500 --candidates 25 --seats 9 --preset cambridge --seed 7
    --out ${WORK}/cambridge/election.in)
run(${CONSOLE} --randomize ${WORK}/cambridge/election.in)
if(NOT out MATCHES "Election tally successful" OR NOT EXISTS ${WORK}/cambridge/finpiles.out
   OR NOT EXISTS ${WORK}/cambridge/ballot.out)
  message(FATAL_ERROR "the Cambridge file did not count:\n${out}")
endif()
